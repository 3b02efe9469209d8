#include <qv/image/tiff/tiff_wide_samples.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// The type of the bitmap FreeImage makes of grey alone of these samples' format and width (a
// signed byte as a standard bitmap of 8 bits); FIT_UNKNOWN where it is none of the kinds above.
FREE_IMAGE_TYPE grey_type(const tiff_samples& s) {
    switch (s.format) {
    case SAMPLEFORMAT_UINT: return s.bits == 32 ? FIT_UINT32 : FIT_UNKNOWN;
    case SAMPLEFORMAT_INT: return s.bits == 8 ? FIT_BITMAP : s.bits == 16 ? FIT_INT16 : s.bits == 32 ? FIT_INT32 : FIT_UNKNOWN;
    case SAMPLEFORMAT_IEEEFP: return s.bits == 32 ? FIT_FLOAT : s.bits == 64 ? FIT_DOUBLE : FIT_UNKNOWN;
    default: return FIT_UNKNOWN;
    }
}

// Where the samples of a row lie, in the planes read: each sample `per_pixel` samples apart in
// plane 0, or each in a plane of its own (at the place of its index in `planes`).
class row_samples {
public:
    row_samples(const tiff_samples& s, const std::vector<int>& planes, const unsigned char* const* rows)
        : bytes_(s.bits / 8u), per_pixel_(s.separate_planes ? 1 : s.per_pixel), separate_(s.separate_planes),
          planes_(planes), rows_(rows) {}

    // The bytes of sample `sample` of pixel `i`.
    const unsigned char* at(int sample, std::size_t i) const {
        if (!separate_)
            return rows_[0] + (i * per_pixel_ + std::size_t(sample)) * bytes_;
        const auto plane = std::find(planes_.begin(), planes_.end(), sample) - planes_.begin();
        return rows_[plane] + i * bytes_;
    }

    // The value of sample `sample` of pixel `i`, of 32- or 64-bit floating point.
    double value(int sample, std::size_t i) const {
        const unsigned char* bytes = at(sample, i);
        if (bytes_ == sizeof(float)) {
            float stored;
            std::memcpy(&stored, bytes, sizeof stored);
            return stored;
        }
        double stored;
        std::memcpy(&stored, bytes, sizeof stored);
        return stored;
    }

    std::size_t bytes() const { return bytes_; }

private:
    std::size_t bytes_, per_pixel_;
    bool separate_;
    const std::vector<int>& planes_;
    const unsigned char* const* rows_;
};

// The row of `bitmap` where row `row` of `area` lies (FreeImage's rows bottom-up), at the area's
// first column of pixels of `pixel_bytes`.
unsigned char* bitmap_row(FIBITMAP* bitmap, std::uint32_t height, const strile_area& area, std::uint32_t row,
                          std::size_t pixel_bytes) {
    return FreeImage_GetScanLine(bitmap, int(height - 1 - (area.y + row))) + pixel_bytes * area.x;
}

// An 8-bit grey bitmap's palette, as FreeImage's TIFF reader gives it: grey by index, or turned
// round where white is 0.
void grey_palette(FIBITMAP* bitmap, bool white_is_zero) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (unsigned i = 0; i < 256; ++i)
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(white_is_zero ? 255 - i : i);
}

// Grey alone: each pixel's grey sample as stored.
freeimage_bitmap decode_grey(TIFF* tif, const tiff_samples& s, std::uint32_t width, std::uint32_t height,
                             strips_in_part& in_part) {
    const FREE_IMAGE_TYPE type = grey_type(s);
    freeimage_bitmap bitmap(type == FIT_BITMAP ? FreeImage_Allocate(int(width), int(height), 8)
                                               : FreeImage_AllocateT(type, int(width), int(height)));
    if (!bitmap)
        return nullptr;
    const bool white_is_zero = s.photometric == PHOTOMETRIC_MINISWHITE;
    if (type == FIT_BITMAP)
        grey_palette(bitmap.get(), white_is_zero);
    const std::vector<int> planes = {0};
    const bool decoded = for_each_strile_row(
        tif, width, height, planes, s.separate_planes ? 1 : s.per_pixel, s.bits, in_part,
        [&](const unsigned char* const* rows, const strile_area& area, std::uint32_t row) {
            const row_samples samples(s, planes, rows);
            unsigned char* out = bitmap_row(bitmap.get(), height, area, row, samples.bytes());
            for (std::size_t i = 0; i < area.width; ++i, out += samples.bytes())
                std::memcpy(out, samples.at(0, i), samples.bytes());
        });
    if (!decoded)
        return nullptr;
    // As after FreeImage's decode of 32-bit grey, which hands it on as stored.
    if (type == FIT_UINT32 && white_is_zero)
        for (std::uint32_t y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(FreeImage_GetScanLine(bitmap.get(), int(y)));
            for (std::uint32_t x = 0; x < width; ++x)
                line[x] = ~line[x];
        }
    return bitmap;
}

// RGB with extra samples as RGBA floats.
freeimage_bitmap decode_rgba_floats(TIFF* tif, const tiff_samples& s, std::uint32_t width, std::uint32_t height,
                                    strips_in_part& in_part) {
    freeimage_bitmap bitmap(FreeImage_AllocateT(FIT_RGBAF, int(width), int(height)));
    if (!bitmap)
        return nullptr;
    std::vector<int> planes = {0};
    if (s.separate_planes) {
        planes.insert(planes.end(), {1, 2});
        if (s.alpha >= 0)
            planes.push_back(s.alpha);
    }
    const bool decoded = for_each_strile_row(
        tif, width, height, planes, s.separate_planes ? 1 : s.per_pixel, s.bits, in_part,
        [&](const unsigned char* const* rows, const strile_area& area, std::uint32_t row) {
            const row_samples samples(s, planes, rows);
            auto* out = reinterpret_cast<FIRGBAF*>(bitmap_row(bitmap.get(), height, area, row, sizeof(FIRGBAF)));
            for (std::size_t i = 0; i < area.width; ++i, ++out) {
                const double alpha = s.alpha >= 0 ? samples.value(s.alpha, i) : 1.0;
                std::array<double, 3> rgb{};
                for (std::size_t c = 0; c < 3; ++c) {
                    rgb[c] = samples.value(int(c), i);
                    if (s.alpha >= 0 && s.associated_alpha)
                        rgb[c] = alpha > 0 ? rgb[c] / alpha : 0;
                }
                *out = {float(rgb[0]), float(rgb[1]), float(rgb[2]), float(alpha)};
            }
        });
    return decoded ? std::move(bitmap) : nullptr;
}

}  // namespace

bool tiff_wide_samples_decoded(const tiff_samples& s) {
    if (s.extras == 0 || (s.tiled && s.separate_planes))
        return false;
    if (s.grey())
        return s.alpha < 0 && grey_type(s) != FIT_UNKNOWN;
    return s.rgb() && s.format == SAMPLEFORMAT_IEEEFP && s.bits == 32 && (s.extras > 1 || s.associated_alpha);
}

freeimage_bitmap decode_tiff_wide_samples(TIFF* tif, const tiff_samples& s, std::uint32_t width, std::uint32_t height,
                                          strips_in_part& in_part) {
    return s.grey() ? decode_grey(tif, s, width, height, in_part) : decode_rgba_floats(tif, s, width, height, in_part);
}

}  // namespace qv
