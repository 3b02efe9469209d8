#pragma once
// A BMP's pixels measured against its file, as FreeImage's BMP reader reads them (a newer header
// as the 40-byte one it is handed as, bmp_newer_headers.h): uncompressed rows (also where the
// header names a compression the reader does not apply at that depth) must all be there; RLE-coded
// ones, whose codes may end a row or the whole picture at any point, cost no more than a
// photograph's decode (decode_cost.h); a V5's embedded profile lies within the file.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a BMP claim pixels they can't hold, as a clause; empty when they don't, and
// for headers the reader refuses by itself before it allocates anything.
std::string bmp_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
