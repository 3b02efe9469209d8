#pragma once
// The EXIF orientation stored in an image file's own bytes, read without ExifTool: the road that
// loads pixels only (the thumbnails) still knows which way is up.
#include <cstddef>

namespace qv {

// The "Orientation" value (1 to 8) of IFD0 in a TIFF file, in a JPEG's APP1 "Exif" segment or in
// a PNG's eXIf chunk. 0 when the file has none, or when the bytes are not well formed.
int exif_orientation_in_file(const unsigned char* data, std::size_t size);

}  // namespace qv
