#pragma once
// A photograph's structure checked against its size, for every format the library takes
// (image_format.h), read as its decoder reads it: JPEG, PNG and TIFF (file_structure.h), BMP,
// Photoshop documents, the Netpbm formats, WebP, Radiance, PFM, OpenEXR, JPEG 2000 (J2K and JP2),
// MNG and JNG each by a reader of their own, and so each of the older raster formats (GIF, Targa,
// PCX, ICO, SGI, Sun raster, XPM and XBM, WBMP, IFF, KOALA and Photo CD, Dr. Halo CUT, DDS). Camera RAW files
// are left to LibRaw, which bounds what it allocates by its own rules.
#include <FreeImage.h>

#include <cstddef>
#include <string>

namespace qv {

// Why the `size` bytes at `data`, decoded as `fif`, are damaged ("the file is damaged: its image
// data (0 bytes) can't hold the 20000 × 20000 pixels it declares") or too costly to load
// (decode_cost.h); empty when nothing in them claims more than they hold, and for formats
// measured elsewhere or not taken.
std::string format_damage(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size);

}  // namespace qv
