#include <qv/image/tiff_grey_decoding.h>

#include <qv/image/tiff_memory_file.h>
#include <qv/image/tiff_samples.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

namespace {

// How the picture is cut into strips or tiles: the decoded bytes of one, the pixels a row of one
// holds (the picture's width for strips) and its rows.
struct strile_grid {
    bool tiled = false;
    tmsize_t size = 0;
    std::uint32_t width = 0, rows = 0;
};

strile_grid grid_of(TIFF* tif, std::uint32_t width, std::uint32_t height) {
    strile_grid grid;
    grid.tiled = TIFFIsTiled(tif);
    grid.size = grid.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    if (grid.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &grid.width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &grid.rows);
    } else {
        grid.width = width;
        grid.rows = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &grid.rows);
        grid.rows = std::min(grid.rows, height);
    }
    return grid;
}

// Where a strip or tile lies in the picture: its first column and row, its width and rows.
struct strile_area {
    std::uint32_t x, y, width, rows;
};

// Decodes the strip or tile of `plane` at `area` into `buffer`; false when libtiff can't, or
// gives fewer samples than the area holds (`per_pixel` a pixel).
template <typename Sample>
bool read_strile(TIFF* tif, const strile_grid& grid, const strile_area& area, int plane, std::size_t per_pixel,
                 std::vector<Sample>& buffer) {
    const tmsize_t got =
        grid.tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, area.x, area.y, 0, std::uint16_t(plane)), buffer.data(),
                                         grid.size)
                   : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, area.y, std::uint16_t(plane)), buffer.data(), grid.size);
    const std::uint64_t needed = (std::uint64_t(area.rows - 1) * grid.width + area.width) * per_pixel * sizeof(Sample);
    return got >= 0 && std::uint64_t(got) >= needed;
}

// How the stored samples become the picture's grey.
struct grey_rule {
    bool associated_alpha;  // the grey is premultiplied: divided by its alpha
    bool white_is_zero;     // turned round after that
};

// One row of `count` pixels whose grey and alpha samples lie `grey_step` and `alpha_step` apart,
// into four channels: bytes blue, green, red, alpha, or words red, green, blue, alpha.
template <typename Sample>
void put_row(const Sample* grey, std::size_t grey_step, const Sample* alpha, std::size_t alpha_step, std::uint32_t count,
             grey_rule rule, Sample* out) {
    constexpr unsigned max = Sample(~Sample(0));
    constexpr int alpha_channel = sizeof(Sample) == 1 ? FI_RGBA_ALPHA : 3;
    for (std::uint32_t i = 0; i < count; ++i, grey += grey_step, alpha += alpha_step, out += 4) {
        unsigned value = *grey;
        const unsigned a = *alpha;
        if (rule.associated_alpha)
            value = a == 0 ? 0 : std::min(max, (value * max + a / 2) / a);
        if (rule.white_is_zero)
            value = max - value;
        out[0] = out[1] = out[2] = Sample(value);
        out[alpha_channel] = Sample(a);
    }
}

// The strips that did not decode whole, of how many.
struct strips_in_part {
    std::uint32_t damaged = 0, all = 0;
};

// Grey (and its alpha) into `bitmap`, each strip or tile's rows straight into the bitmap's rows:
// only the grey and alpha samples are read, in one pass. A strip that does not decode whole is
// taken as FreeImage takes an RGBA one: its rows as libtiff left them in the buffer (those it
// decoded, the rest as the buffer held them), and counted in `in_part`; a tile that does not
// makes it refuse the file, as FreeImage does.
template <typename Sample>
bool decode_into(TIFF* tif, const tiff_samples& s, FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height,
                 strips_in_part& in_part) {
    const strile_grid grid = grid_of(tif, width, height);
    if (grid.size <= 0 || grid.width == 0 || grid.rows == 0)
        return false;
    const bool alpha_plane = s.separate_planes && s.alpha >= 0;
    // The samples a pixel has in one strip or tile: all of them, or one of its plane.
    const std::size_t per_pixel = s.separate_planes ? 1 : s.per_pixel;
    std::vector<Sample> greys(std::size_t(grid.size) / sizeof(Sample) + 1);
    std::vector<Sample> alphas(alpha_plane ? greys.size() : 0);
    const Sample opaque = Sample(~Sample(0));
    const grey_rule rule{s.alpha >= 0 && s.associated_alpha, s.photometric == PHOTOMETRIC_MINISWHITE};
    BYTE* const bits = FreeImage_GetBits(bitmap);
    const std::size_t pitch = FreeImage_GetPitch(bitmap);
    for (std::uint32_t y = 0; y < height; y += grid.rows)
        for (std::uint32_t x = 0; x < width; x += grid.width) {
            const strile_area area{x, y, std::min(grid.width, width - x), std::min(grid.rows, height - y)};
            const bool greys_read = read_strile(tif, grid, area, 0, per_pixel, greys);
            const bool alphas_read = !alpha_plane || read_strile(tif, grid, area, s.alpha, 1, alphas);
            if (!greys_read || !alphas_read) {
                if (grid.tiled)
                    return false;
                ++in_part.damaged;
            }
            ++in_part.all;
            for (std::uint32_t row = 0; row < area.rows; ++row) {
                const std::size_t first = std::size_t(row) * grid.width;  // pixel of the row in the strip or tile
                const Sample* grey = greys.data() + first * per_pixel;
                const Sample* alpha = &opaque;
                std::size_t alpha_step = 0;
                if (alpha_plane) {
                    alpha = alphas.data() + first;
                    alpha_step = 1;
                } else if (s.alpha >= 0) {
                    alpha = grey + s.alpha;
                    alpha_step = per_pixel;
                }
                // FreeImage's rows are bottom-up.
                BYTE* const line = bits + pitch * (height - 1 - (area.y + row));
                put_row(grey, per_pixel, alpha, alpha_step, area.width, rule,
                        reinterpret_cast<Sample*>(line) + 4 * std::size_t(area.x));
            }
        }
    return true;
}

}  // namespace

own_decoding decode_tiff_grey_with_extras(const unsigned char* bytes, std::size_t size) {
    own_decoding decoding;
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return decoding;
    const tiff_samples s = samples_of(tif.get());
    if (!s.grey() || s.extras == 0)
        return decoding;
    const bool depth_read_here = s.format == SAMPLEFORMAT_UINT && (s.bits == 8 || s.bits == 16);
    if (!depth_read_here) {
        // Without an alpha channel the extra samples are ignored, as FreeImage ignores them.
        if (s.alpha >= 0)
            decoding.result = own_decoding::outcome::unsupported;
        return decoding;
    }
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    decoding.result = own_decoding::outcome::failed;
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return decoding;
    const bool deep = s.bits == 16;
    freeimage_bitmap bitmap(deep ? FreeImage_AllocateT(FIT_RGBA16, int(width), int(height))
                                 : FreeImage_Allocate(int(width), int(height), 32));
    if (!bitmap)
        return decoding;
    strips_in_part in_part;
    const bool decoded = deep ? decode_into<std::uint16_t>(tif.get(), s, bitmap.get(), width, height, in_part)
                              : decode_into<std::uint8_t>(tif.get(), s, bitmap.get(), width, height, in_part);
    if (!decoded)
        return decoding;
    decoding.result = own_decoding::outcome::decoded;
    decoding.bitmap = std::move(bitmap);
    if (in_part.damaged > 0)
        decoding.warnings = std::to_string(in_part.damaged) + " of its " + std::to_string(in_part.all) +
                            " strips did not decode whole (libtiff: " +
                            (tif.last_error().empty() ? std::string("fewer rows than they hold") : tif.last_error()) + ")";
    return decoding;
}

}  // namespace qv
