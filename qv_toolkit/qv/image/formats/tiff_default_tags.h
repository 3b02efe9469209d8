#pragma once
// Tags a TIFF may leave out, whose absence FreeImage's TIFF reader does not read as their default:
// it asks libtiff for SamplesPerPixel and BitsPerSample without their defaults (1 and 1), and
// where a file has no SamplesPerPixel it takes an 8-bit grey or palette picture for one with
// alpha (Pillow writes both so, in every compression, and tiffcp's copies keep the tag absent):
// its greys and colours came out washed out. The reader is handed the file with the first
// directory copied after the file's end, the absent tags in it at their defaults, and the header's
// link to the copy; the file's own directory and data stay where they are.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>

namespace qv {

// The patches that supply the absent tags, to lay over the `size` bytes at `data` beside
// `laid_over` (patches already laid over the same bytes, in the order of `at`: those within the
// first directory are carried into its copy); none for a TIFF that has both tags, and for bytes
// that hold no directory to copy.
byte_patches tiff_default_tags_supplied(const unsigned char* data, std::size_t size, const byte_patches& laid_over);

}  // namespace qv
