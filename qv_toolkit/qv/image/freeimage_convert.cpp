/*
 * Converts FreeImage bitmaps between pixel layouts and bridges them to Little CMS. Float RGB
 * channels go through this file's own scaling to RGBA16, one-channel scalar types through an 8-bit
 * grey bitmap, and the other layouts through FreeImage's converters. to_bgra8 and to_rgba16 choose
 * among these paths by image type and return null whenever an allocation or conversion yields
 * nothing. lcms_pixel_type names the layout that transform_in_place expects its transform to have
 * been made for, and the ICC helpers carry the profile and its CMYK mark from one bitmap to
 * another.
 */
#include <qv/image/freeimage_convert.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

namespace {

// Multiplies by 65535 in single precision, clamps (NaN gives 0) and truncates.
std::uint16_t float_to_16(float value) {
    const float scaled = value * 65535.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 65535.0f)
        return 65535;
    // Truncates rather than rounds: 0.5f scales to 32767.5 and gives 32767.
    return static_cast<std::uint16_t>(scaled);
}

template <typename Float>
unsigned char unit_float_to_8(Float value) {
    // Unlike float_to_16, this rounds to nearest in the value's own precision, and NaN fails this
    // test and gives 0; 0.5 becomes 127.5 + 0.5, so 128.
    if (!(value > 0))
        return 0;
    if (value >= 1)
        return 255;
    return static_cast<unsigned char>(value * 255 + Float(0.5));
}

template <int Channels>
freeimage_bitmap float_rgb_to_rgba16(FIBITMAP* dib) {
    const unsigned width = FreeImage_GetWidth(dib);
    const unsigned height = FreeImage_GetHeight(dib);
    freeimage_bitmap out(FreeImage_AllocateT(FIT_RGBA16, static_cast<int>(width), static_cast<int>(height)));
    if (!out)
        return nullptr;
    for (unsigned y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const float*>(FreeImage_GetScanLine(dib, static_cast<int>(y)));
        auto* px = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(out.get(), static_cast<int>(y)));
        // The source pointer steps by Channels floats a pixel, 3 for RGBF and 4 for RGBAF, and a
        // source without alpha gets full opacity.
        for (unsigned x = 0; x < width; ++x, in += Channels) {
            px[x].red = float_to_16(in[0]);
            px[x].green = float_to_16(in[1]);
            px[x].blue = float_to_16(in[2]);
            px[x].alpha = Channels == 4 ? float_to_16(in[3]) : 65535;
        }
    }
    return out;
}

template <typename In, typename Convert>
freeimage_bitmap map_to_grey8(FIBITMAP* dib, Convert convert) {
    const unsigned width = FreeImage_GetWidth(dib);
    const unsigned height = FreeImage_GetHeight(dib);
    freeimage_bitmap out(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8));
    if (!out)
        return nullptr;
    // A linear grey ramp in the palette makes FreeImage_GetColorType report the result as
    // min-is-black, so lcms_pixel_type gives it TYPE_GRAY_8.
    RGBQUAD* palette = FreeImage_GetPalette(out.get());
    for (unsigned i = 0; i < 256; ++i)
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
    for (unsigned y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const In*>(FreeImage_GetScanLine(dib, static_cast<int>(y)));
        BYTE* line = FreeImage_GetScanLine(out.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x)
            line[x] = convert(in[x]);
    }
    return out;
}

}  // namespace

bool has_deep_channels(FIBITMAP* dib) {
    switch (FreeImage_GetImageType(dib)) {
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_RGBF:
    case FIT_RGBAF:
    case FIT_UINT16: return true;
    default: return false;
    }
}

void copy_icc_profile(FIBITMAP* source, FIBITMAP* target) {
    const FIICCPROFILE* icc = source ? FreeImage_GetICCProfile(source) : nullptr;
    if (!target || !icc || !icc->data || icc->size == 0)
        return;
    // The flags are copied as well, so the CMYK mark that is_cmyk reads travels with the bytes.
    if (FIICCPROFILE* copy = FreeImage_CreateICCProfile(target, icc->data, icc->size))
        copy->flags = icc->flags;
}

bool is_cmyk(FIBITMAP* dib) {
    if (!dib)
        return false;
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    // CMYK is recognised only on four-channel layouts of 8 or 16 bits a channel, and a CMYK flag
    // on any other layout is ignored.
    const bool four_channels = (type == FIT_BITMAP && FreeImage_GetBPP(dib) == 32) || type == FIT_RGBA16;
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(dib);
    return four_channels && icc && (icc->flags & FIICC_COLOR_IS_CMYK);
}

freeimage_bitmap scalar_to_grey8(FIBITMAP* dib) {
    switch (FreeImage_GetImageType(dib)) {
    // Unsigned integers by their type's range, not by the picture's least and greatest values.
    case FIT_UINT16:
        // Keeps the high byte: 0xABCD gives 0xAB, so 65535 gives 255 and anything under 256 gives
        // 0.
        return map_to_grey8<std::uint16_t>(dib, [](std::uint16_t v) { return static_cast<BYTE>(v >> 8); });
    case FIT_UINT32:
        return map_to_grey8<std::uint32_t>(dib, [](std::uint32_t v) { return static_cast<BYTE>(v >> 24); });
    case FIT_FLOAT: return map_to_grey8<float>(dib, unit_float_to_8<float>);
    case FIT_DOUBLE: return map_to_grey8<double>(dib, unit_float_to_8<double>);
    // Every other type, FIT_BITMAP included, goes to FreeImage, with linear scaling switched on by
    // the TRUE argument.
    default: return freeimage_bitmap(FreeImage_ConvertToStandardType(dib, TRUE));
    }
}

freeimage_bitmap to_rgba16(FIBITMAP* dib) {
    switch (FreeImage_GetImageType(dib)) {
    // Float RGB goes through float_to_16 instead of FreeImage, so values outside 0..1 and NaN are
    // clamped as that function does.
    case FIT_RGBF: return float_rgb_to_rgba16<3>(dib);
    case FIT_RGBAF: return float_rgb_to_rgba16<4>(dib);
    case FIT_BITMAP:
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: return freeimage_bitmap(FreeImage_ConvertToRGBA16(dib));
    // The remaining scalar types reach RGBA16 through the 8-bit grey bitmap, so they keep at most
    // 8 bits of precision.
    default: {
        const freeimage_bitmap grey = scalar_to_grey8(dib);
        return grey ? freeimage_bitmap(FreeImage_ConvertToRGBA16(grey.get())) : nullptr;
    }
    }
}

freeimage_bitmap to_bgra8(FIBITMAP* dib) {
    switch (FreeImage_GetImageType(dib)) {
    case FIT_BITMAP:
    case FIT_RGB16:
    case FIT_RGBA16: return freeimage_bitmap(FreeImage_ConvertTo32Bits(dib));
    // Floats go through to_rgba16 first, so they are clamped there before FreeImage narrows them
    // to 8 bits.
    case FIT_RGBF:
    case FIT_RGBAF: {
        const freeimage_bitmap deep = to_rgba16(dib);
        return deep ? freeimage_bitmap(FreeImage_ConvertTo32Bits(deep.get())) : nullptr;
    }
    // FIT_UINT16 lands here and keeps only its high byte, whereas to_rgba16 hands it to FreeImage
    // whole.
    default: {
        const freeimage_bitmap grey = scalar_to_grey8(dib);
        return grey ? freeimage_bitmap(FreeImage_ConvertTo32Bits(grey.get())) : nullptr;
    }
    }
}

void transform_in_place(FIBITMAP* dib, cmsHTRANSFORM transform) {
    // The pitch is the row stride because FreeImage pads each row. Input and output are the same
    // buffer, so the transform must write the same layout it reads.
    const cmsUInt32Number pitch = FreeImage_GetPitch(dib);
    const cmsUInt32Number planes = FreeImage_GetInfoHeader(dib)->biPlanes;
    cmsDoTransformLineStride(transform, FreeImage_GetBits(dib), FreeImage_GetBits(dib), FreeImage_GetWidth(dib),
                             FreeImage_GetHeight(dib), pitch, pitch, planes, planes);
}

cmsUInt32Number lcms_pixel_type(FIBITMAP* dib) {
    if (!dib)
        return 0;
    switch (FreeImage_GetImageType(dib)) {
    case FIT_BITMAP:
        switch (FreeImage_GetBPP(dib)) {
        // FreeImage's 8-bit-a-channel bitmaps hold blue first in memory, so 32 and 24 bits map to
        // the BGR types, while the 16-bit types are red first.
        case 32: return TYPE_BGRA_8;
        case 24: return TYPE_BGR_8;
        // A palette that is not a plain grey ramp gives 0, as do bitmaps of 1 or 4 bits.
        case 8: return FreeImage_GetColorType(dib) == FIC_MINISBLACK ? TYPE_GRAY_8 : 0;
        default: return 0;
        }
    case FIT_RGBA16: return TYPE_RGBA_16;
    case FIT_RGB16: return TYPE_RGB_16;
    case FIT_UINT16: return TYPE_GRAY_16;
    default: return 0;
    }
}

}  // namespace qv
