#pragma once
// A Dr. Halo CUT measured against its file, as FreeImage's CUT reader reads it: it allocates the
// header's width × height at 8 bits, then reads run codes (a count with its high bit and one byte
// for up to 127 pixels, or a count and as many bytes) until it has as many pixels as the picture
// holds; a count of 0 ends a row, and the reader moves to the next one whatever rows are left.
// The codes are walked as the reader walks them: where they end before the pixels do, cross a
// row's end, or end more rows than the picture has (the reader would write below its first row),
// the file is damaged.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a CUT can't hold the picture they declare, as a clause; empty when they can,
// and for headers the reader refuses by itself before it allocates anything.
std::string halo_cut_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
