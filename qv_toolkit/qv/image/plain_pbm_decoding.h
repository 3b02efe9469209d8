#pragma once
// Plain (text) PBM bitmaps decoded here: FreeImage's PNM reader takes every run of digits for one
// sample, and so refuses the rows netpbm writes, whose digits stand without spaces between them,
// as the format allows.
#include <qv/image/own_decoding.h>

#include <cstddef>

namespace qv {

// The bytes when they are a plain PBM (checked already, netpbm_structure.h): 32-bit BGRA, each
// sample 1 black and 0 white; any other picture is another kind.
own_decoding decode_plain_pbm(const unsigned char* data, std::size_t size);

}  // namespace qv
