#pragma once
// Kinds of picture in a format loading takes that its reader can't show as their files do: they
// are named as such before any decoder sees them, and their header's size is not believed.
#include <FreeImage.h>

#include <cstddef>
#include <string>

namespace qv {

// Why the `size` bytes at `data`, decoded as `fif`, are of a kind that is not supported, as a
// clause ("it is an SGI image of 16 bits a channel, a kind of picture that is not supported");
// empty for every other kind. Sun rasters (sun_raster_structure.h), SGI images (sgi_structure.h),
// TIFFs (tiff_in_memory.h, by what libtiff reads of them), BMPs (bmp_newer_headers.h), PCX
// files (pcx_structure.h), Targa, JPEG 2000, XPM and Photoshop documents (their *_structure.h)
// and JPEGs (jpeg_processes.h) are of such kinds.
std::string kind_not_supported(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size);

// `what` a file is ("an SGI image of 16 bits a channel") as the clause that refuses it.
std::string not_supported_clause(const std::string& what);

}  // namespace qv
