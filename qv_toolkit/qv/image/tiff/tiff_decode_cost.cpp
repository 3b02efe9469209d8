#include <qv/image/tiff/tiff_decode_cost.h>

#include <qv/image/tiff/tiff_plane_rows.h>
#include <qv/image/tiff/tiff_striles.h>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// The bytes a pixel of each bitmap the load holds at once at its peak, from the decode's to the
// 32-bit BGRA one.
std::uint64_t peak_pixel_bytes(const tiff_plan& plan) {
    switch (plan.type) {
    case FIT_RGBAF: return 16 + 8;  // laid out into RGBA16 beside it
    case FIT_RGBF: return 12 + 8;
    case FIT_RGBA16: return 8 + 4;  // reduced to 32 bits beside it
    case FIT_BITMAP: return plan.bpp == 8 ? 1 + 4 : 4;
    default: return plan.bpp / 8 + 1 + 4;  // grey of other samples: 8-bit grey, then 32 bits
    }
}

// The widest pixel, in bits, of the bitmaps the load makes.
std::uint64_t widest_pixel_bits(const tiff_plan& plan) {
    return std::max<std::uint64_t>({plan.bpp, 32, plan.type == FIT_RGBAF || plan.type == FIT_RGBF ? 64u : 0u});
}

}  // namespace

decode_cost tiff_decode_cost(TIFF* tif, const tiff_plan& plan, std::uint32_t width, std::uint32_t height) {
    const tiff_samples& s = plan.samples;
    if (plan.road == tiff_road::samples)
        prepare_for_samples(tif, plan);  // YCbCr in JPEG is held as RGB
    const strile_grid grid = grid_of(tif, width, height);
    const std::uint64_t planes = s.separate_planes ? std::min<std::uint64_t>(s.per_pixel, 4) : 1;
    // Whole tiles may reach beyond the picture.
    const std::uint64_t pixels =
        grid.tiled && grid.width > 0 && grid.rows > 0
            ? saturated_product((std::uint64_t(width) + grid.width - 1) / grid.width * grid.width,
                                (std::uint64_t(height) + grid.rows - 1) / grid.rows * grid.rows)
            : std::uint64_t(width) * height;
    const std::uint64_t strile = std::uint64_t(std::max<tmsize_t>(grid.size, 0));
    std::uint64_t beside;
    if (plan.road == tiff_road::rgba) {
        // The strip as libtiff holds it, and the band of 32-bit pixels.
        const std::uint64_t band = std::max<std::uint64_t>(grid.rows, 1) * width * 4;
        beside = saturated_sum(strile, grid.tiled ? band : std::min(band, whole_strips_bound));
    } else {
        const std::uint64_t whole = saturated_product(strile, planes);
        beside = grid.tiled || whole <= whole_strips_bound
                     ? whole
                     : saturated_product(std::uint64_t(std::max<tmsize_t>(TIFFScanlineSize64(tif), 0)), planes);
    }
    const std::uint64_t per_pixel = peak_pixel_bytes(plan);
    return {pixels, saturated_sum(saturated_product(pixels, per_pixel), beside), std::max<std::uint64_t>(per_pixel, 8 + 4)};
}

std::string tiff_beyond_bitmaps(const tiff_plan& plan, std::uint32_t width, std::uint32_t height) {
    constexpr std::uint64_t largest_side = std::numeric_limits<int>::max();
    // A row's bits and the 31 its pitch rounds up with, within 32 bits.
    const std::uint64_t widest = (std::uint64_t(std::numeric_limits<std::uint32_t>::max()) - 31) / widest_pixel_bits(plan);
    if (width <= std::min(widest, largest_side) && height <= largest_side)
        return {};
    const std::string sides = "its " + std::to_string(width) + " × " + std::to_string(height) + " pixels ";
    if (height > largest_side)
        return too_large_to_load + sides + "are higher than a picture can be held (" + std::to_string(largest_side) + " pixels)";
    return too_large_to_load + sides + "are wider than a picture can be held (" +
           std::to_string(std::min(widest, largest_side)) + " pixels)";
}

}  // namespace qv
