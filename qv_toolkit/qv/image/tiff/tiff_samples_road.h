#pragma once
// The TIFF road of the samples (tiff_plan.h): grey, RGB, indexed colours and CMYK read from the
// samples libtiff decodes, a row of each strip or tile at a time straight into the picture's rows
// (only the samples taken are read, in one pass, widened on the way: tiff_plane_rows.h), so that
// no more than a strip or tile is held beside the picture (a row of each plane where a strip is
// large). Extra samples by TIFF's meaning: one of no stated meaning is no part of the picture,
// associated alpha is divided out of the colour (where it is 0 the colour is kept: an alpha 0
// everywhere is a channel left unused), unassociated alpha is taken as it is.
#include <qv/image/freeimage_handles.h>
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_plan.h>
#include <qv/image/tiff/tiff_striles.h>

#include <cstddef>
#include <cstdint>

namespace qv {

// The picture of `tif`, opened on `bytes`, into `bitmap`, of the type and sides `plan` and the
// directory give (tiff_decode.h makes it), rows bottom-up as FreeImage's: 32-bit BGRA or RGBA16
// (grey in red, green and blue; opaque without alpha), inks as cyan, magenta, yellow and black in
// the order of the pixel's bytes or words, RGB or RGBA floats, or grey as its samples are. A
// strip that does not decode whole is taken as FreeImage took an RGBA one: the rows libtiff
// decoded, the rest as the strip before left them (zeros in the first), and counted in
// `in_part`. False where a tile does not decode whole.
bool decode_by_samples(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
                       FIBITMAP* bitmap, strips_in_part& in_part);

}  // namespace qv
