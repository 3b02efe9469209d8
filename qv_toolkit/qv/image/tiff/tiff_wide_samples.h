#pragma once
// TIFFs with extra samples that FreeImage's reader takes for a pixel of other channels, decoded
// with libtiff:
// - grey with extra samples none of which is alpha, in 32-bit unsigned or 8- to 32-bit signed
//   integers, or in 32- or 64-bit floating point: it takes the grey and an extra sample for one
//   value twice as wide (in tiles of 32-bit floats copying past its bitmap,
//   tiff_freeimage_overrun.h), the grey and two or three for RGB or RGBA in floating point, two
//   signed bytes for an index and its transparency (refusing them in tiles), or refuses them;
// - RGB in 32-bit floating point with two extra samples or more (which it refuses), or with
//   associated alpha (which it hands on multiplied into the colour).
// Not in tiles of separate planes, which it refuses for every such kind (they are named so).
// Grey with alpha of these kinds is not decoded (tiff_own_decoding.h).
#include <qv/image/freeimage_handles.h>
#include <qv/image/tiff/tiff_samples.h>
#include <qv/image/tiff/tiff_striles.h>

#include <cstdint>

namespace qv {

// Whether a picture of the samples `s` is of a kind above.
bool tiff_wide_samples_decoded(const tiff_samples& s);

// The picture (of a kind above, `width` × `height`) of `tif`, rows bottom-up as FreeImage's: grey
// in the bitmap FreeImage makes of the same grey without extra samples (unsigned and signed
// integers, floats and doubles of their width, signed bytes as 8-bit grey, as it reads them),
// 32-bit unsigned grey stored white as 0 turned round as after its decode; RGB as RGBA in 32-bit
// floating point, the colour divided by an associated alpha, opaque without alpha. Null where a
// tile does not decode whole; a strip that does not is counted in `in_part`, its rows as libtiff
// left them.
freeimage_bitmap decode_tiff_wide_samples(TIFF* tif, const tiff_samples& s, std::uint32_t width, std::uint32_t height,
                                          strips_in_part& in_part);

}  // namespace qv
