#pragma once
// A Sun raster measured against its file, as FreeImage's reader reads it: it allocates the
// header's width × height at its depth, then reads the rows (each a whole number of 16-bit words)
// after the header and colour map, as stored or RLE-coded (three bytes stand for up to 256),
// without seeing where the file ends: what the file lacks is filled with bytes read before. The
// reader counts rows and columns in 16 bits (a larger picture would have it write on for ever),
// writes an RGB colour map into the palette of 1- and 8-bit pictures only, and keeps what is left
// of an RLE run for the next raster it reads: rows the file does not hold, such a colour map and
// such a run are damage. It reads a pad byte after every row of an odd width, also of 32-bit
// pixels, whose rows need none: such a raster is handed to it with one put in after each row.
//
// And its colours, as the format defines them (netpbm reads them so): a 32-bit pixel is a pad byte
// before its colours, which the reader (and ImageMagick) takes for alpha; a 1-bit picture without a
// colour map shows its set bits black and its clear ones white, which the reader gets the other
// way round; with a colour map each pixel shows the entry of its value, as the reader shows it,
// but the reader refuses a map of every entry (256 for 8 bits, 2 for 1), which is what writers
// write.
#include <qv/image/freeimage_parts_load.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Why the bytes of a Sun raster claim more than they hold, as a clause; empty when they don't,
// and for headers the reader refuses by itself before it allocates anything.
std::string sun_raster_damage(const unsigned char* data, std::size_t size);

// Why a Sun raster is of a kind its reader can't show as the file does, as a clause ("it is a Sun
// raster of 8 bits a pixel with a raw colour map, a kind of picture that is not supported"):
// pixels of 1 or 8 bits whose colour map is raw, a map whose layout the format leaves open (the
// reader skips it and shows every pixel black). Empty for every other.
std::string sun_raster_kind_not_supported(const unsigned char* data, std::size_t size);

// What a Sun raster's reader is handed and what its picture takes, so that it shows the file's
// colours: patches (a map of every entry is marked as one the reader skips) and the palette to
// set once it is decoded, red, green and blue each entry. Both empty where the reader gets them
// right.
struct sun_raster_colours {
    byte_patches patches;
    std::vector<std::array<std::uint8_t, 3>> palette;
};
sun_raster_colours sun_raster_colours_put_right(const unsigned char* data, std::size_t size);

// The parts of a Sun raster of 32-bit pixels and an odd width that its reader reads as the file
// holds them, though it reads a pad byte after each row: a byte put in after each row, in stored
// rows any byte, in RLE-coded ones one more of the byte whose code ends the row (a run that goes
// on over a row's end made that much longer). Empty for every other raster.
byte_ranges sun_raster_rows_as_read(const unsigned char* data, std::size_t size);

}  // namespace qv
