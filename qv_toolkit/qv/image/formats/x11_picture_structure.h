#pragma once
// X11's text pictures measured against their files, as FreeImage's readers read them.
// - XPM: the reader allocates the width × height its values string declares, then takes each
//   row's pixels from a quoted string, as many characters a pixel as the values say, without
//   looking at the string's length: every row string must be there and hold them. It names a
//   colour it does not know in a message of 256 bytes, with the colour's whole entry: such an
//   entry longer than that takes is damage too, and so is an entry shorter than a pixel's
//   characters, which the reader refuses without freeing it. It reads nothing more than its strings, and
//   each pixel once: no file holds it longer than its strings take.
// - XBM: the reader reads the values its defines declare (bytes, or 16-bit values in the older
//   version) from the lines after its declaration, before it allocates the picture; it does not
//   see where the file ends, and reads on for ever past it: a file that ends before its last
//   value (and the byte after it) is damage. It counts the bytes in 32 bits, allocates their size
//   without its sign, and writes past its line buffer for a header line of more than 510 bytes:
//   a size whose bytes wrap round, a size that is not positive, and such a line are damage.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of an XPM claim more than they hold, as a clause; empty when they don't, and for
// files the reader refuses by itself before it allocates anything.
std::string xpm_damage(const unsigned char* data, std::size_t size);

// Why an XPM is of a kind that is not supported, as a clause: its colours hold "None"
// (transparent), which the reader shows as opaque white; empty for every other XPM.
std::string xpm_kind_not_supported(const unsigned char* data, std::size_t size);

// The same of an XBM.
std::string xbm_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
