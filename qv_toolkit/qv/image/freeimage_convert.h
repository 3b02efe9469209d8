#pragma once
// Pixel-layout conversions of FreeImage bitmaps that FreeImage itself lacks or gets wrong for
// photographs: every type to 32-bit BGRA or to 16-bit RGBA, floats clamped, 16-bit grey kept.
#include <qv/image/freeimage_handles.h>

#include <lcms2.h>

namespace qv {

// True for bitmaps with more than 8 bits a channel: RGB16, RGBA16, RGBF, RGBAF, UINT16.
bool has_deep_channels(FIBITMAP* dib);

// 32-bit BGRA (alpha 255 where the source has none). Null when FreeImage can't convert.
freeimage_bitmap to_bgra8(FIBITMAP* dib);
// RGBA16: 16-bit red, green, blue, alpha. Float channels are scaled by 65535 and clamped.
freeimage_bitmap to_rgba16(FIBITMAP* dib);
// An 8-bit grey bitmap from a one-channel type: UINT16 keeps its high byte, FLOAT and DOUBLE
// are clamped to 0..1, the other types are scaled linearly between their minimum and maximum.
freeimage_bitmap scalar_to_grey8(FIBITMAP* dib);

// The Little CMS pixel type of the bitmap's layout, 0 where there is none.
cmsUInt32Number lcms_pixel_type(FIBITMAP* dib);
// Applies `transform` (made for the bitmap's layout) to every pixel, in one Little CMS call.
void transform_in_place(FIBITMAP* dib, cmsHTRANSFORM transform);

// Attaches `source`'s ICC bytes (and its flags) to `target`, when it has any.
void copy_icc_profile(FIBITMAP* source, FIBITMAP* target);

// Whether the bitmap holds CMYK ink values (FreeImage marks them on the ICC record).
bool is_cmyk(FIBITMAP* dib);

}  // namespace qv
