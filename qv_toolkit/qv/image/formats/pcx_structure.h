#pragma once
// A PCX's pixels measured against its file, as FreeImage's PCX reader reads them: it allocates the
// window's width × height, then reads each row's planes, as stored or RLE-coded (two bytes stand
// for up to 256: a count of 0 wraps round; a run ends with its row), from the data after the
// 128-byte header; it does not see where the file ends, and fills the rows the file lacks with
// bytes it read before. A picture of one plane of 8 bits takes its palette from the last 769
// bytes of the file, marked by a byte 12 (without the mark, it shows the pixels' values as
// greys). Rows the file does not hold, a palette missing or cut short after them, rows shorter
// than the width (the reader would read past them, or leave the pixels blank) and layouts of
// planes the reader allocates but does not decode are damage.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a PCX claim pixels they can't hold, as a clause; empty when they don't, and
// for headers the reader refuses by itself before it allocates anything.
std::string pcx_damage(const unsigned char* data, std::size_t size);

// What a PCX is where its reader refuses it though other readers take it: a window one pixel wide
// or high (its reader asks for two at the least); empty for any other.
std::string pcx_kind_not_supported(const unsigned char* data, std::size_t size);

// The parts of a PCX to hand its reader. Of a stored picture of one plane, or of four planes of a
// bit, it reads each row and then skips as many bytes again less one (it counts the row it read
// as one byte): each row is handed to it followed by that many bytes of itself, and what follows
// the rows (the palette) after them, at the end. A picture of 8 bits whose palette follows its
// rows and more bytes follow that (pcxtoppm and ImageMagick read it there) is handed to it ending
// with its palette. None for any other PCX, which it reads as it is.
byte_ranges pcx_parts_to_decode(const unsigned char* data, std::size_t size);

// The patch that tells the reader of a picture of four planes of a bit whose width is odd a width
// one pixel more, which its rows' padding bits hold: it sets pixels two at a time, and would leave
// the last of each row at palette entry 0 (the picture decoded is then cut back to its width).
// None for any other PCX.
byte_patches pcx_widened_for_decoding(const unsigned char* data, std::size_t size);

}  // namespace qv
