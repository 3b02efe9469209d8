#pragma once
// A Radiance picture (RGBE, ".hdr") measured against its file, as FreeImage's reader reads it:
// its header lines up to the size line, then a row of pixels at a time, each row run-length coded
// (a run of two bytes stands for up to 127 of one channel) or flat (four bytes a pixel). The rows
// must fit the data at that greatest ratio; the reader allocates 12 bytes a pixel for them first.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a Radiance picture claim pixels they can't hold, as a clause; empty when they
// don't, and for headers the reader refuses by itself before it allocates anything.
std::string radiance_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
