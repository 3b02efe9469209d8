#pragma once
// TIFFs FreeImage as Debian builds it decodes wrong or not at all, decoded with libtiff:
// - grey with extra channels (an alpha channel among them, or not): FreeImage mixes the grey and
//   alpha samples into coloured stripes at 16 bits, and gives each grey the transparency of one of
//   its pixels at 8;
// - grey and RGB, with or without alpha, in tiles of separate planes, which it refuses;
// - samples of depths it refuses, which libtiff packs: grey of 2, 3, 5, 6 or 7 bits, grey and RGB
//   (with or without alpha) and CMYK (without alpha, as below) of 9 to 15 bits, scaled from the
//   greatest value of their depth;
// - CMYK with extra samples none of which is alpha (ExtraSamples 0: of no stated meaning), which it
//   refuses, or copies past its bitmap in tiles (tiff_freeimage_overrun.h);
// - RGB of 8 or 16 bits with more than one extra sample, which it refuses or misreads;
// - grey with extra samples none of which is alpha, of other integers or in floating point, and
//   RGB in floating point with more than one or associated alpha (tiff_wide_samples.h);
// CMYK as the ink alone, marked CMYK as its reader marks CMYK, for the colour conversion every CMYK
// picture gets.
#include <qv/image/own_decoding.h>
#include <qv/image/tiff/tiff_samples.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace qv {

// Whether a picture of the samples `s` is of a kind above, decoded here (in strips or tiles,
// contiguous or in separate planes).
bool tiff_decoded_by_libtiff(const tiff_samples& s);

// The first directory of the TIFF in `bytes`, if it is of a kind above. Unsupported: grey with
// alpha at another depth or in floating point (tiff_picture_kind names it). Decoded in part, with
// warnings, where a strip does not decode whole; failed where a tile does not, or not one row does
// (samples of 12 bits stored with horizontal differencing, which libtiff does not undo at that
// depth). Each strip or tile goes into the picture as it is decoded, a large strip a row at a time
// (tiff_plane_rows.h).
own_decoding decode_tiff_by_libtiff(const unsigned char* bytes, std::size_t size);

// The width and height of the first directory where it is of a kind decode_tiff_by_libtiff
// decodes (FreeImage refuses the header of those in tiles of separate planes); none otherwise.
std::optional<std::pair<std::uint32_t, std::uint32_t>> tiff_size_decoded_by_libtiff(const unsigned char* bytes,
                                                                                   std::size_t size);

}  // namespace qv
