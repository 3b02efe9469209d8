#pragma once
// An OpenEXR file measured against its size, as FreeImage's reader (OpenEXR's InputFile, then a
// float bitmap of 4, 12 or 16 bytes a pixel for its data window) reads it: every attribute of
// every header lies within the file (OpenEXR reads an attribute's bytes as its size says, also
// one it does not know; one claiming gigabytes held it for minutes); the table of its chunks'
// offsets, which OpenEXR reads whole, lies within it; uncompressed scan lines must all be there,
// and any other coding (run-length, deflate, wavelet, lossy) costs no more than a photograph's
// decode (decode_cost.h): the float bitmap beside the 64-bit and 32-bit ones it is laid out into.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of an OpenEXR file claim more than they hold, as a clause; empty when they
// don't, and for headers OpenEXR or the reader refuses before the bitmap is allocated.
std::string exr_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
