#pragma once
// FreeImage decoding a file with parts of it left out, without a copy: the parts that are kept
// are read through FreeImage's IO callbacks as one stream.
#include <qv/freeimage_handles.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace qv {

// The ranges [from, to) of a file's bytes that make the file to decode, in order.
using byte_ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Decodes as `fif`, with `flags`, the file made of the `parts` of `data`, as
// FreeImage_LoadFromMemory decodes a whole file; null when it does not decode.
freeimage_bitmap load_from_parts(FREE_IMAGE_FORMAT fif, const unsigned char* data, const byte_ranges& parts, int flags);

// Decodes `memory`, which holds the `size` bytes at `data`, as FreeImage_LoadFromMemory does, but
// a PNG without its compressed texts: FreeImage would inflate each (up to 8 MB) and hold them all,
// also for its header alone, and the program takes its tags from ExifTool.
freeimage_bitmap load_without_compressed_texts(FREE_IMAGE_FORMAT fif, FIMEMORY* memory, const unsigned char* data,
                                               std::size_t size, int flags);

}  // namespace qv
