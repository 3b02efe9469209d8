#pragma once
// X11's text pictures measured against their files, as FreeImage's readers read them.
// - XPM: the reader allocates the width × height its values string declares, then takes each
//   row's pixels from a quoted string, as many characters a pixel as the values say, without
//   looking at the string's length: every row string must be there and hold them.
// - XBM: the reader reads the bytes its defines declare before it allocates anything, and stops
//   where the file ends; but it counts them in 32 bits, allocates the size without its sign, and
//   writes past its line buffer for a header line of more than 510 characters: a size whose bytes
//   wrap round, a size that is not positive, and such a line are damage.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of an XPM claim more than they hold, as a clause; empty when they don't, and for
// files the reader refuses by itself before it allocates anything.
std::string xpm_damage(const unsigned char* data, std::size_t size);

// The same of an XBM.
std::string xbm_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
