#pragma once
// A GIF frame's rows decoded in the order they are stored, put where its interlacing places them:
// four passes, from rows 0, 4, 2 and 1, every 8, 8, 4 and 2 rows.
#include <FreeImage.h>

namespace qv {

// Moves the rows of `dib` (FreeImage's, bottom-up), which hold a frame's rows in the order stored,
// to the rows the passes place them in. Nothing without pixels.
void put_interlaced_rows_in_place(FIBITMAP* dib);

}  // namespace qv
