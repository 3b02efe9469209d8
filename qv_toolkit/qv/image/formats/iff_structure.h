#pragma once
// An IFF picture (ILBM or chunky PBM) measured against its file, as FreeImage's IFF reader reads
// it: it walks the FORM's chunks by the lengths they declare, allocates the bitmap header's
// width × height (8 bits a pixel, or 24 for 24 planes) at each BMHD chunk, and decodes the BODY
// chunk's rows, as stored or PackBits-coded (two bytes stand for up to 128). Past the file's end the
// walk would go on with the last chunk it read, for as long as the FORM's length says; a chunky
// picture's runs that cross a row's end are written past it; and where its runs end before its rows
// do, the reader goes on with the last code it read, for ever if that code is the no-op: each is
// damage, as pixels its BODY can't hold are.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of an IFF picture claim more than they hold, as a clause; empty when they don't,
// and for files the reader refuses by itself before it allocates anything.
std::string iff_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
