#pragma once
// The fourth channel of 32-bit BGRA and RGBA16 bitmaps where it holds no transparency: a channel
// a writer left unused (0 everywhere), or a byte its format gives no such meaning.
#include <qv/image/freeimage_handles.h>

namespace qv {

// Whether every pixel's alpha is 0; it looks no further than the first that is not.
bool alpha_zero_everywhere(FIBITMAP* dib);

// Every pixel's fourth channel set to its greatest value.
void make_opaque(FIBITMAP* dib);

}  // namespace qv
