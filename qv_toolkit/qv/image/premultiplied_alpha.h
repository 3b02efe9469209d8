#pragma once
// Colour stored multiplied by its alpha (a TIFF's associated alpha), which the readers hand on as
// stored.
#include <qv/image/freeimage_handles.h>

#include <algorithm>

namespace qv {

// A colour sample stored multiplied by `alpha`, divided by it, rounded (0 where the alpha is).
template <typename Sample>
Sample divided_by_alpha(unsigned value, unsigned alpha) {
    constexpr unsigned max = Sample(~Sample(0));
    return Sample(alpha == 0 ? 0 : std::min(max, (value * max + alpha / 2) / alpha));
}

// Each colour of a 32-bit BGRA or RGBA16 bitmap divided by its alpha (0 where the alpha is);
// other bitmaps are left as they are.
void divide_by_alpha(FIBITMAP* dib);

}  // namespace qv
