#include <qv/image/tiff/tiff_decode.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/tiff/tiff_decode_cost.h>
#include <qv/image/tiff/tiff_in_memory.h>
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_plan.h>
#include <qv/image/tiff/tiff_rgba_road.h>
#include <qv/image/tiff/tiff_samples_road.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

// Exported by FreeImage but not declared in its header.
extern "C" FIBITMAP* FreeImage_AllocateHeaderT(BOOL header_only, FREE_IMAGE_TYPE type, int width, int height, int bpp,
                                               unsigned red_mask, unsigned green_mask, unsigned blue_mask);

namespace qv {

namespace {

std::pair<std::uint32_t, std::uint32_t> sides_of(TIFF* tif) {
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    return {width, height};
}

// Dots per metre of a resolution in `unit`, as FreeImage's TIFF reader set them (inches where the
// unit is none and a resolution is given); 0 where there is none.
unsigned dots_per_metre(float resolution, std::uint16_t unit) {
    const double dots = unit == RESUNIT_CENTIMETER ? double(resolution) * 100 : double(resolution) / 0.0254;
    return std::isfinite(dots) && dots >= 0 && dots < 4e9 ? unsigned(dots + 0.5) : 0;
}

void set_resolution(TIFF* tif, FIBITMAP* bitmap) {
    float x = 300, y = 300;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y);
    if (unit == RESUNIT_NONE && x > 0 && y > 0)
        unit = RESUNIT_INCH;
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER)
        return;
    FreeImage_SetDotsPerMeterX(bitmap, dots_per_metre(x, unit));
    FreeImage_SetDotsPerMeterY(bitmap, dots_per_metre(y, unit));
}

// The bitmap of `plan` (with its pixels or not): an 8-bit one of signed bytes has a palette of grey
// by index, as FreeImage's TIFF reader gave it; inks are marked CMYK, as it marked them.
freeimage_bitmap bitmap_of(TIFF* tif, const tiff_plan& plan, std::uint32_t width, std::uint32_t height, bool pixels) {
    freeimage_bitmap bitmap(
        FreeImage_AllocateHeaderT(pixels ? FALSE : TRUE, plan.type, int(width), int(height), int(plan.bpp), 0, 0, 0));
    if (!bitmap)
        return nullptr;
    if (plan.type == FIT_BITMAP && plan.bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        for (unsigned i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    if (plan.road == tiff_road::samples && plan.colours == tiff_colours::inks)
        FreeImage_GetICCProfile(bitmap.get())->flags |= FIICC_COLOR_IS_CMYK;
    set_resolution(tif, bitmap.get());
    return bitmap;
}

// Why the picture of `plan`, `width` × `height`, is not decoded for its kind or its size; empty
// where it is decoded.
own_decoding refused(const tiff_plan& plan, std::uint32_t width, std::uint32_t height) {
    own_decoding refusal;
    if (plan.road == tiff_road::named) {
        refusal.result = own_decoding::outcome::unsupported;
        refusal.why = tiff_not_supported(plan.kind);
    } else if (std::string beyond = tiff_beyond_bitmaps(plan, width, height); !beyond.empty()) {
        refusal.result = own_decoding::outcome::too_large;
        refusal.why = std::move(beyond);
    }
    return refusal;
}

}  // namespace

own_decoding decode_tiff(const unsigned char* bytes, std::size_t size) {
    own_decoding decoding;
    decoding.result = own_decoding::outcome::failed;
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return decoding;
    const tiff_plan plan = plan_of(tif.get());
    const auto [width, height] = sides_of(tif.get());
    if (own_decoding refusal = refused(plan, width, height); refusal.result != own_decoding::outcome::other_kind)
        return refusal;
    if (width == 0 || height == 0)
        return decoding;
    freeimage_bitmap bitmap = bitmap_of(tif.get(), plan, width, height, true);
    if (!bitmap) {
        const decode_cost cost = tiff_decode_cost(tif.get(), plan, width, height);
        decoding.result = own_decoding::outcome::too_large;
        decoding.why = too_large_to_load + ("its " + std::to_string(width) + " × " + std::to_string(height) +
                                            " pixels would take " + std::to_string(cost.bytes / 1'000'000 + 1) +
                                            " MB of memory, more than can be had");
        return decoding;
    }
    strips_in_part in_part;
    const bool decoded = plan.road == tiff_road::rgba
                             ? decode_by_rgba_reading(tif.get(), bitmap.get(), in_part)
                             : decode_by_samples(tif, bytes, size, plan, bitmap.get(), in_part);
    // A picture of which not one row decoded is not one read in part.
    if (!decoded || in_part.rows_decoded == 0)
        return decoding;
    if (in_part.why.empty())
        in_part.why = tif.last_error();
    decoding.result = own_decoding::outcome::decoded;
    decoding.bitmap = std::move(bitmap);
    if (in_part.damaged > 0)
        decoding.warnings = std::to_string(in_part.damaged) + " of its " + std::to_string(in_part.all) +
                            " strips did not decode whole (libtiff: " +
                            (in_part.why.empty() ? std::string("fewer rows than they hold") : in_part.why) + ")";
    return decoding;
}

freeimage_bitmap tiff_header(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return nullptr;
    const tiff_plan plan = plan_of(tif.get());
    const auto [width, height] = sides_of(tif.get());
    if (refused(plan, width, height).result != own_decoding::outcome::other_kind || width == 0 || height == 0)
        return nullptr;
    return bitmap_of(tif.get(), plan, width, height, false);
}

}  // namespace qv
