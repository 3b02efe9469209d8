#pragma once
// The part of a bitmap at its left top corner, of a smaller size: what a reader decoded past the
// picture's own sides (a block-coded picture's last blocks, a row's padding) cut away.
#include <qv/image/freeimage_handles.h>

namespace qv {

// A new bitmap of `width` × `height` (no larger than `bitmap`) holding its left top part: its
// pixels, palette, transparency, background colour, resolution, profile and metadata. Null where
// it can't be made. FreeImage_Copy does the same, but copies an absent palette from a null
// address, which the sanitizer build reports for every bitmap without one.
freeimage_bitmap left_top_part(FIBITMAP* bitmap, unsigned width, unsigned height);

}  // namespace qv
