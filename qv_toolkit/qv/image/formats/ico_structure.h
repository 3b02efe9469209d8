#pragma once
// An icon's first image measured against its file, as FreeImage's ICO reader reads it (the other
// images are pages the program never asks for): a PNG where the image starts with one, measured as
// PNGs are (file_structure.h); otherwise a BMP without its file header, whose pixels (half the
// height it declares: the rest is its mask) the reader allocates at their depth and reads in one
// block, which the file must hold.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of an icon claim more than they hold, as a clause; empty when they don't, and
// for files the reader refuses by itself before it allocates anything.
std::string ico_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
