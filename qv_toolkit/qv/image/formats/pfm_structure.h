#pragma once
// A PFM (portable float map) measured against its file, as FreeImage's reader reads it: its width,
// height and scale, then every row raw, 4 bytes a sample, which must all be there.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a PFM claim pixels they can't hold, as a clause; empty when they don't, and
// for headers the reader refuses by itself before it allocates anything.
std::string pfm_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
