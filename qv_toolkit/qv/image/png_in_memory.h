#pragma once
// A PNG's ICC profile read from the file's bytes with libpng: FreeImage as Debian builds it
// attaches none to a PNG whose iCCP chunk holds one.
#include <cstddef>
#include <vector>

namespace qv {

class checked_structure;

// The profile of the iCCP chunk (decompressed); empty when there is none, the bytes hold no PNG
// that libpng reads as far as its first image data, or a damaged one (file_structure.h).
std::vector<unsigned char> png_icc_profile(const unsigned char* bytes, std::size_t size);
// The same of bytes checked already.
std::vector<unsigned char> png_icc_profile(const checked_structure& file);

}  // namespace qv
