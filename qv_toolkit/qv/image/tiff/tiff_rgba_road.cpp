#include <qv/image/tiff/tiff_rgba_road.h>

#include <qv/image/tiff/tiff_plane_rows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qv {

namespace {

// The reading begun on a directory, ended with it.
class rgba_reading {
public:
    explicit rgba_reading(TIFF* tif) {
        char why[1024] = {};
        begun_ = TIFFRGBAImageBegin(&image_, tif, 1, why) == 1;
    }
    ~rgba_reading() {
        if (begun_)
            TIFFRGBAImageEnd(&image_);
    }
    rgba_reading(const rgba_reading&) = delete;
    rgba_reading& operator=(const rgba_reading&) = delete;

    explicit operator bool() const { return begun_; }
    TIFFRGBAImage& image() { return image_; }

private:
    TIFFRGBAImage image_{};
    bool begun_ = false;
};

// The rows read at a time: a strip's, or a row of tiles', but no more than whole_strips_bound of
// pixels, in whole blocks of YCbCr rows, where the strips are larger.
std::uint32_t band_rows(TIFF* tif, std::uint32_t width, std::uint32_t height) {
    const strile_grid grid = grid_of(tif, width, height);
    if (grid.tiled)
        return std::max<std::uint32_t>(grid.rows, 1);
    std::uint16_t across = 1, down = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    const std::uint64_t block = std::max<std::uint16_t>(down, 1);
    const std::uint64_t fit = std::max<std::uint64_t>(whole_strips_bound / (std::uint64_t(width) * 4), 1);
    const std::uint64_t rows = std::min<std::uint64_t>(std::max<std::uint32_t>(grid.rows, 1), fit);
    return std::uint32_t(std::max(block, rows / block * block));
}

}  // namespace

bool decode_by_rgba_reading(TIFF* tif, FIBITMAP* bitmap, strips_in_part& in_part) {
    rgba_reading reading(tif);
    if (!reading)
        return false;
    TIFFRGBAImage& image = reading.image();
    // The rows as they are stored: the orientation is the program's to apply.
    image.req_orientation = image.orientation;
    const std::uint32_t width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    const bool tiled = TIFFIsTiled(tif);
    const std::uint32_t band = band_rows(tif, width, height);
    std::vector<std::uint32_t> raster(std::size_t(width) * std::size_t(band));
    BYTE* const bits = FreeImage_GetBits(bitmap);
    const std::size_t pitch = FreeImage_GetPitch(bitmap);
    for (std::uint32_t y = 0; y < height; y += band) {
        const std::uint32_t rows = std::min(band, height - y);
        image.row_offset = int(y);
        image.col_offset = 0;
        ++in_part.all;
        if (TIFFRGBAImageGet(&image, raster.data(), width, rows) == 1) {
            in_part.rows_decoded += rows;
        } else if (tiled) {
            return false;
        } else {
            ++in_part.damaged;
        }
        for (std::uint32_t row = 0; row < rows; ++row) {
            const std::uint32_t* in = raster.data() + std::size_t(row) * width;
            // FreeImage's rows are bottom-up.
            BYTE* out = bits + pitch * (height - 1 - (y + row));
            for (std::uint32_t x = 0; x < width; ++x, out += 4) {
                out[FI_RGBA_RED] = BYTE(TIFFGetR(in[x]));
                out[FI_RGBA_GREEN] = BYTE(TIFFGetG(in[x]));
                out[FI_RGBA_BLUE] = BYTE(TIFFGetB(in[x]));
                out[FI_RGBA_ALPHA] = BYTE(TIFFGetA(in[x]));
            }
        }
    }
    return true;
}

}  // namespace qv
