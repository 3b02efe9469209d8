#pragma once
// Colour stored multiplied by its alpha (a TIFF's associated alpha), which the readers hand on as
// stored.
#include <qv/image/freeimage_handles.h>

namespace qv {

// Each colour of a 32-bit BGRA or RGBA16 bitmap divided by its alpha (0 where the alpha is);
// other bitmaps are left as they are.
void divide_by_alpha(FIBITMAP* dib);

}  // namespace qv
