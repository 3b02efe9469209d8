#pragma once
// A Netpbm picture's pixels (PBM, PGM, PPM, plain or binary) measured against its file, as
// FreeImage's PNM reader reads them: binary rows are stored whole, and a plain (text) sample takes
// a digit and the byte that ends it at the least. Neither may declare more than the file holds.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a Netpbm picture claim pixels they can't hold, as a clause; empty when they
// don't, and for headers the reader refuses by itself.
std::string netpbm_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
