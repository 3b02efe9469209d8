#pragma once
// SGI images whose rows are stored as they are (not RLE-coded), decoded here into the bitmap
// FreeImage's SGI reader makes of them: that reader steps through the row table of RLE-coded
// files for every row of a stored one too, which it has none of, from a null address (the
// fuzzing build's sanitizer reports it for every such file).
#include <qv/image/own_decoding.h>

#include <cstddef>

namespace qv {

// The SGI image in `bytes` when its rows are stored at a byte a channel without a colour map:
// 8-bit grey with a grey palette for one channel, 24-bit BGR for three, 32-bit BGRA for four and
// for grey with alpha (its grey in blue, green and red), rows bottom-up as the file stores them;
// any other is another kind.
own_decoding decode_stored_sgi(const unsigned char* bytes, std::size_t size);

}  // namespace qv
