#pragma once
// A PCX's pixels measured against its file, as FreeImage's PCX reader reads them: it allocates the
// window's width × height, then reads each row's planes, as stored or RLE-coded (two bytes stand
// for up to 256: a count of 0 wraps round), from the data after the 128-byte header; rows the file
// lacks are left as they were. Rows shorter than the width (the reader would read past them, or
// leave the pixels blank) and
// layouts of planes the reader allocates but does not decode are damage too.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a PCX claim pixels they can't hold, as a clause; empty when they don't, and
// for headers the reader refuses by itself before it allocates anything.
std::string pcx_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
