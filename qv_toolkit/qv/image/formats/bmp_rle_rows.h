#pragma once
// FreeImage's reader of 8-bit RLE BMPs stops with an error when the code that ends the last row
// comes before the one that ends the picture, which is how ImageMagick, and FreeImage's own
// writer, write every such BMP: it then reads none of it. It is handed the file without that last
// end of row, so that the end of the picture ends the last row, and every row is read as written.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>

namespace qv {

// The parts of a BMP's bytes to decode: the whole file (a newer header's read as a 40-byte one,
// bmp_newer_headers.h), without, for an 8-bit RLE picture whose codes, walked as the reader walks
// them, end its last row and then the picture, the former (the bytes of a literal run that look
// alike are not taken for it).
byte_ranges bmp_parts_to_decode(const unsigned char* data, std::size_t size);

}  // namespace qv
