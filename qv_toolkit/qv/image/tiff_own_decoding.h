#pragma once
// TIFFs FreeImage as Debian builds it decodes wrong or not at all, decoded with libtiff:
// - grey with extra channels (an alpha channel among them, or not): FreeImage mixes the grey and
//   alpha samples into coloured stripes at 16 bits, and gives each grey the transparency of one of
//   its pixels at 8;
// - grey and RGB, with or without alpha, in tiles of separate planes, which it refuses.
#include <qv/image/own_decoding.h>
#include <qv/image/tiff_samples.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace qv {

// Whether the samples `s` of a picture in tiles of separate planes are of a kind decoded here:
// grey or RGB (with extra samples or not) of 8 or 16 bits, unsigned.
bool tiff_separate_tiles_decoded(const tiff_samples& s);

// The first directory of the TIFF in `bytes`, if it is of a kind above: grey with extra samples
// (or grey and RGB in tiles of separate planes), 8 or 16 bits unsigned, in strips or tiles,
// contiguous or in separate planes. Unsupported: grey with alpha at another depth or in floating
// point (tiff_picture_kind names it).
own_decoding decode_tiff_by_libtiff(const unsigned char* bytes, std::size_t size);

// The width and height of the first directory where it is of a kind decode_tiff_by_libtiff
// decodes (FreeImage refuses the header of those in tiles of separate planes); none otherwise.
std::optional<std::pair<std::uint32_t, std::uint32_t>> tiff_size_decoded_by_libtiff(const unsigned char* bytes,
                                                                                   std::size_t size);

}  // namespace qv
