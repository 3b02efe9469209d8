#pragma once
// Grey PNGs of 1, 2 or 4 bits whose tRNS chunk makes one grey transparent, decoded with libpng:
// FreeImage as Debian builds it widens their greys to 8 bits but marks the unwidened value
// transparent, so the transparent grey is published opaque.
#include <qv/image/own_decoding.h>

#include <cstddef>

namespace qv {

// The PNG in `bytes` when it is of that kind: 32-bit BGRA, the transparent grey's pixels of alpha
// 0, the greys otherwise as FreeImage gives them (widened to 8 bits, the file gamma applied as
// FreeImage applies it); any other PNG is another kind.
own_decoding decode_png_grey_with_transparent_grey(const unsigned char* bytes, std::size_t size);

}  // namespace qv
