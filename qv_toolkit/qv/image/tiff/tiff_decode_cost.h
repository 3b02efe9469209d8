#pragma once
// What the TIFF road holds at its peak (decode_cost.h), by what it really holds: the bitmap it
// decodes into (tiff_plan.h), the ones the load lays that out into (floats into RGBA16, grey
// of other samples through 8-bit grey into 32-bit BGRA, RGBA16 into 32-bit BGRA beside it), and a
// strip or tile beside them (a row of each plane where a strip is larger than whole_strips_bound),
// or the band of 32-bit pixels libtiff's RGBA reading fills. And the pictures no bitmap can hold:
// FreeImage takes sides as ints and counts a row's bits in 32 unsigned bits (FreeImage_GetLine),
// which wrap for a row of 2^32 bits or more, in any of the bitmaps the load makes.
#include <qv/image/formats/decode_cost.h>
#include <qv/image/tiff/tiff_plan.h>

#include <tiffio.h>

#include <cstdint>
#include <string>

namespace qv {

// The cost of decoding the picture (`width` × `height`) of the directory `tif` stands at as `plan`
// says (a plan of a kind decoded).
decode_cost tiff_decode_cost(TIFF* tif, const tiff_plan& plan, std::uint32_t width, std::uint32_t height);

// Why a picture of `width` × `height` decoded as `plan` says can't be held in FreeImage's bitmaps,
// as a clause that begins with too_large_to_load ("it is too large to load: its 40000000 × 1 pixels
// are wider than a picture can be held (33554431 pixels)"); empty where it can.
std::string tiff_beyond_bitmaps(const tiff_plan& plan, std::uint32_t width, std::uint32_t height);

}  // namespace qv
