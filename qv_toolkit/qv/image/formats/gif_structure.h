#pragma once
// A GIF's first frame measured against its file, as FreeImage's GIF reader reads it. The reader
// walks every block of the file to its trailer before it decodes anything (a file that ends before
// it is refused), then allocates the first frame's size and decodes its LZW data; where that data
// ends early the rest is left blank. An LZW code of 12 bits stands for at most 4096 pixels (a
// shorter one for fewer): the frame's data must be at least its pixels at that ratio. The later
// frames are not decoded for a picture's first page.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a GIF claim pixels they can't hold, as a clause; empty when they don't, and
// for files the reader refuses by itself before it allocates anything.
std::string gif_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
