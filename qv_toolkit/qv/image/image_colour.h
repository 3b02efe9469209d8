#pragma once
// Single colours between RGB and two cylindrical models: HSV in whole degrees and percent, and the
// library's HCL (hue, chroma, luminance) in fixed point: hue in thousandths of a degree, chroma
// and luminance 0 … 100 000 for 0 … 1. Pure functions, integer arithmetic truncating towards
// zero (rgb_to_hsv works in single precision).
#include <qv/image/pixel.h>

namespace qv {

// P = pixel<3> (red, green, blue) or pixel<4> (blue, green, red, then 0: fully transparent).
// Any hue is reduced into 0 … 359; saturation and value outside 0 … 100 give the low 8 bits of
// the same formula.
template <typename P>
P pixel_hsv(int hue, int saturation, int value);

void rgb_to_hsv(unsigned char red, unsigned char green, unsigned char blue, int& hue, int& saturation, int& value);

// 8-bit channels: pure red has hue 360 000. 16-bit channels: hues of 360 000 become 0.
void rgb_to_hcl(unsigned char red, unsigned char green, unsigned char blue, int& hue, int& chroma, int& luminance);
void rgb_to_hcl(unsigned short red, unsigned short green, unsigned short blue, int& hue, int& chroma,
                int& luminance);

// Chroma and luminance are clamped into 0 … 100 000, and the chroma cut so that the colour stays
// inside the double cone. T = int or unsigned char (8-bit), unsigned short or int (16-bit).
template <typename T>
void hcl_to_rgb_8(int hue, int chroma, int luminance, T& red, T& green, T& blue);
template <typename T>
void hcl_to_rgb_16(int hue, int chroma, int luminance, T& red, T& green, T& blue);
// Moves the luminance instead of cutting the chroma. T = unsigned short.
template <typename T>
void hcl_to_rgb_16_adapt_luminance(int hue, int chroma, int luminance, T& red, T& green, T& blue);

}  // namespace qv
