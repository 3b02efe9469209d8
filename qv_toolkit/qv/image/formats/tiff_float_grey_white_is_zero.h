#pragma once
// Grey in 64-bit floating point stored white as 0, which FreeImage's TIFF reader refuses ("Unable
// to handle this format") where it reads the same picture stored black as 0, and grey in 32-bit
// floating point stored white as 0, which it hands on as stored, as every reader here shows
// floating point grey. The reader is handed the first directory's PhotometricInterpretation as
// black is 0, so the 64-bit kind comes out as the 32-bit one does: as stored.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>

namespace qv {

// The patch that marks the first directory's grey black as 0, to lay over the `size` bytes at
// `data`; none for any other TIFF, and for one whose PhotometricInterpretation is not one SHORT or
// LONG.
byte_patches tiff_float_grey_marked_black_is_zero(const unsigned char* data, std::size_t size);

}  // namespace qv
