#pragma once
// The pictures a file carries besides its main one, which FreeImage decodes on every plain load,
// header-only ones too, although nothing of the program uses them (FreeImage_GetThumbnail is never
// asked): a JPEG's EXIF thumbnail and JFIF extension thumbnail, a PSD's thumbnail resources and
// EXIF thumbnail, a WebP's EXIF thumbnail, the thumbnails of a JNG's JPEG streams, an OpenEXR
// file's preview, a TGA 2.0 file's postage stamp. (A TIFF goes to libtiff, which reads its first
// directory alone, and a camera file in TIFF's structure to LibRaw, whole.) No
// check of the file measures them, and a damaged one would be taken for damage of the photograph.
// Each is reached through a few bytes of the file: the decoder is handed those bytes changed, so it
// reaches none of them, whatever they claim; an EXIF block whose link to its thumbnail FreeImage
// would read past the block's end is handed over without its byte order, and FreeImage reads none
// of it.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>

namespace qv {

// The patches that cut every link to such a picture in the `size` bytes at `data` (a JPEG, PSD,
// WebP, JNG, MNG, OpenEXR or TGA 2.0 file; none for other formats and for files without such pictures).
// The file itself is not changed. What FreeImage takes of the rest (EXIF and other tags, profiles) is untouched.
byte_patches links_to_unused_pictures_cut(const unsigned char* data, std::size_t size);

}  // namespace qv
