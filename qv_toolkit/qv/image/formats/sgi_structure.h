#pragma once
// An SGI image measured against its file, as FreeImage's SGI reader reads it: it allocates the
// header's width × height (at 8, 24 or 32 bits for one to four channels), then reads each channel's
// rows, as stored after the 512-byte header, or RLE-coded from where the row table says each row
// starts. Stored rows must all be in the file. RLE rows may share their runs (a row table may point
// every row at one run of runs), so their data says nothing of their number: their decode costs
// no more than a photograph's (decode_cost.h), every row starts within the file, and the row
// tables, which the reader allocates before it reads them, lie within it.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of an SGI image claim more than they hold, as a clause; empty when they don't,
// and for headers the reader refuses by itself before it allocates anything.
std::string sgi_damage(const unsigned char* data, std::size_t size);

// Why an SGI image is of a kind its reader can't show, as a clause ("it is an SGI image of 16 bits
// a channel, a kind of picture that is not supported"): the reader refuses 16 bits a channel.
// Empty for every other.
std::string sgi_kind_not_supported(const unsigned char* data, std::size_t size);

}  // namespace qv
