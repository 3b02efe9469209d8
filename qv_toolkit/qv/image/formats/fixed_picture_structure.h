#pragma once
// The formats of one picture size, measured against their files as FreeImage reads them: a KOALA
// picture (the C64's 160 × 200, doubled to 320 wide) is 10001 bytes after its load address, and
// a Photo CD's base picture of 768 × 512 is read from 196608 bytes into the file, 1.5 bytes a
// pixel. The readers read what the file lacks from memory they never wrote.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a KOALA picture can't hold it, as a clause; empty when they can.
std::string koala_damage(const unsigned char* data, std::size_t size);

// The same of a Photo CD image.
std::string photo_cd_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
