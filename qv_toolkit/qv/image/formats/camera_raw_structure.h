#pragma once
// A camera RAW file's sensor measured against its file, as LibRaw reads it. LibRaw refuses
// uncompressed sensor data that the file does not hold, but data in a coding of its own (a DNG in
// lossless JPEG, for one) may declare any size in a few bytes, and LibRaw then allocates and
// processes all of it: a DNG of 514 bytes that declares 30000 × 30000 took 63 s and 8.6 GB. Such
// files get the bound of codings without a known ratio (decode_cost.h), at the 12 bytes a pixel
// LibRaw and the loader hold while they process a picture.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a camera RAW file declare a sensor that would cost more than a photograph's
// decode, as a clause ("it is too large to load: its 30000 × 30000 pixels would take ..."); empty when
// they don't, and where LibRaw can't read the file (its decode then fails by itself).
std::string camera_raw_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
