#pragma once
// Grey TIFFs with extra channels (an alpha channel among them, or not), decoded with libtiff:
// FreeImage as Debian builds it gets them wrong (at 16 bits it mixes the grey and alpha samples
// into coloured stripes; at 8 bits it gives each grey the transparency of one of its pixels).
#include <qv/image/own_decoding.h>

#include <cstddef>

namespace qv {

// The first directory of the TIFF in `bytes`: grey (black or white as 0) with extra samples,
// 8 or 16 bits unsigned, in strips or tiles, contiguous or in separate planes. Unsupported: grey
// with alpha at another depth or in floating point (tiff_picture_kind names it).
own_decoding decode_tiff_grey_with_extras(const unsigned char* bytes, std::size_t size);

}  // namespace qv
