#pragma once
// A Sun raster measured against its file, as FreeImage's reader reads it: it allocates the header's
// width × height at its depth, then reads the rows (each padded to an even size) after the header
// and colour map, as stored or RLE-coded (three bytes stand for up to 256); what the file lacks is
// left as it was. The reader counts rows and columns in 16 bits (a larger picture would have it
// write on for ever), and writes an RGB colour map into the palette of 1- and 8-bit pictures
// only: both are damage.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a Sun raster claim more than they hold, as a clause; empty when they don't,
// and for headers the reader refuses by itself before it allocates anything.
std::string sun_raster_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
