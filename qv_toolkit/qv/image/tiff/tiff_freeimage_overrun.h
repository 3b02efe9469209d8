#pragma once
// Layouts whose samples FreeImage's TIFF reader (3.18, as Debian builds it) copies into a bitmap
// of narrower pixels, past its rows: it chooses the bitmap's pixel by the sum of the bits of a
// pixel's samples, SampleFormat and the colour model, not by the samples the file holds. So:
// - in tiles (of all samples of a pixel), it places each tile by the bytes of the file's pixels
//   and copies whole rows of the file's into the bitmap: every tile but the first lands further
//   right than its place, the last ones past the bitmap's end. So grey in 32-bit floating point
//   with an extra sample (a 32-bit float pixel), two samples of 8 bits in another colour model
//   than grey or indexed (a pixel of a byte), and six or eight samples of 16 bits without
//   SampleFormat (RGB with three or five extra samples, CMYK with two or four: a pixel of four
//   words);
// - in strips of separate planes, it writes each of the first four samples at its place in a
//   pixel that holds fewer (grey in 32-bit floating point with an extra sample);
// - in strips of all samples of a pixel, it reads a pixel of the file for each of the bitmap's
//   across the row's padding too, past the strip's end (two samples of 8 bits into a byte).
// The sanitizer sees only what goes through the C library (the copies of whole tile rows): the
// rest is found by this reading of its code.
#include <qv/image/tiff/tiff_samples.h>

#include <cstddef>

namespace qv {

// Whether FreeImage's TIFF reader, handed a picture of the samples `s`, reads or writes past the
// bitmap or buffer it copies them into, as above.
bool freeimage_tiff_overruns(const tiff_samples& s);

// The same of the first directory of the TIFF in `bytes`; false where libtiff reads none.
bool freeimage_tiff_overruns(const unsigned char* bytes, std::size_t size);

}  // namespace qv
