#pragma once
// A WBMP measured against its file, as FreeImage's WBMP reader reads it: past its type, its fixed
// header and the extension headers that follow while each says another does, it allocates the
// width × height of its two multi-byte numbers at one bit a pixel, then reads each row's bytes;
// what the file lacks is left blank. The reader reads extension headers as long as the last byte
// it read says another follows: where they run on to the file's end, it would read for ever.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a WBMP claim more than they hold, as a clause; empty when they don't, and for
// headers the reader refuses by itself before it allocates anything.
std::string wbmp_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
