#pragma once
// The TIFF road of libtiff's RGBA reading (tiff_plan.h): the kinds only it converts (YCbCr not in
// JPEG, CIE L*a*b*, LogL and LogLuv in SGILog coding, old-style JPEG), read a band of rows at a
// time (a strip's or a row of tiles', no more than whole_strips_bound of 32-bit pixels) straight
// into the picture, the rows as they are stored.
#include <qv/image/freeimage_handles.h>
#include <qv/image/tiff/tiff_striles.h>

#include <tiffio.h>

#include <cstdint>

namespace qv {

// The picture of `tif` into `bitmap`, 32-bit BGRA of its sides, rows bottom-up as FreeImage's. A
// band that does not decode whole is counted in `in_part` (its rows hold what the reading left in
// them), as a strip that does not is; false where libtiff can't read the kind or a tile does not
// decode.
bool decode_by_rgba_reading(TIFF* tif, FIBITMAP* bitmap, strips_in_part& in_part);

}  // namespace qv
