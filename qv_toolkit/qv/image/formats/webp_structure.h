#pragma once
// A WebP file measured against its size, as FreeImage's WebP reader takes it: its chunks lie within
// the file, and the first frame (a VP8 or VP8L bitstream, alone or in an extended or animated
// file) costs no more than a photograph's decode (decode_cost.h). Neither coding has a known
// greatest ratio: a lossless stream whose codes have one symbol each takes no bit for a pixel.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a WebP file claim more than they hold, as a clause; empty when they don't, and
// where there is no frame to decode (the reader refuses it).
std::string webp_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
