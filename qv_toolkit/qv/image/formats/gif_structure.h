#pragma once
// A GIF's first frame measured against its file, as FreeImage's GIF reader reads it. The reader
// walks every block of the file to its trailer before it decodes anything (a file that ends before
// it is refused), then allocates the first frame's size and decodes its LZW data; where that data
// ends early the rest is left blank. An LZW code of 12 bits stands for at most 4096 pixels (a
// shorter one for fewer): the frame's data must be at least its pixels at that ratio. The later
// frames are not decoded for a picture's first page.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a GIF claim pixels they can't hold, as a clause; empty when they don't, and
// for files the reader refuses by itself before it allocates anything.
std::string gif_damage(const unsigned char* data, std::size_t size);

// The patch that hands the reader a first frame 2 to 4 rows high stored interlaced as one stored
// in order (its descriptor's interlace flag cleared). The reader places the first pass (row 0),
// then looks for the second at row 4, below such a frame, and places no further row: the others
// were left at colour 0. Handed over so, it places every row in the order stored, and the decoded
// picture's rows are put where the passes place them after (interlaced_rows.h). None for every
// other GIF, whose rows the reader places right.
byte_patches gif_short_interlaced_frame_in_order(const unsigned char* data, std::size_t size);

}  // namespace qv
