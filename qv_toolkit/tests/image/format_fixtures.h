#pragma once
// Files of the formats beside JPEG, PNG and TIFF that loading takes, made in code: a few bytes
// whose header claims far more than they hold, as a decoder that believes it would allocate it.
#include "fixtures.h"

#include <cstdint>
#include <functional>

namespace fixtures {

// A Windows BMP (40-byte info header) of `width` × `height` pixels of `bits`, compressed as
// `compression` (0 none, 1 RLE8, 2 RLE4), with a grey palette where `bits` is 8 or less, and
// `data` as its pixel data.
bytes bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression, const bytes& data);
// A BMP with a newer info header (52, 56, 108 for V4 or 124 for V5 bytes) of `width` × `height`
// pixels (rows stored top first where `height` is negative), each the colour `colour(x, y)` gives
// (0xAARRGGBB): at 8 bits through a palette of the colours there are, at 24 as BGR, at 16 in bit
// fields of 5, 6 and 5 bits, at 32 in bit fields with `alpha_mask` (0: none, and the fourth byte of
// each pixel left 0). A V5 header carries `profile`, where given, as its embedded profile, after
// the pixels.
struct newer_bmp {
    std::uint32_t header_size = 124;
    std::int32_t width = 0, height = 0;
    std::uint16_t bits = 24;
    std::uint32_t alpha_mask = 0xFF000000;
    bytes profile;
};
bytes bmp_with_newer_header(const newer_bmp& layout, const std::function<std::uint32_t(int, int)>& colour);
// A BMP that declares `width` × `height` pixels of 24 bits and holds none: 54 bytes.
bytes bmp_claiming_pixels(std::int32_t width, std::int32_t height);
// A blank 8-bit RLE BMP of `width` × `height`: its palette and the code that ends the bitmap.
bytes blank_rle8_bmp(std::int32_t width, std::int32_t height);

// A binary PPM whose header declares `width` × `height` pixels, holding one row of them.
bytes ppm_claiming_pixels(std::uint32_t width, std::uint32_t height);

// A Photoshop document of `width` × `height` RGB pixels at 8 bits whose composite picture is
// stored raw (compression 0) or PackBits-coded (1) in rows of `row_bytes` bytes each, as the
// rows' byte counts say; none of the rows is there.
bytes psd_claiming_pixels(std::uint32_t width, std::uint32_t height, std::uint16_t compression, std::uint16_t row_bytes = 0);
// The same stored raw at `depth` bits a channel, its rows there.
bytes psd_of_depth(std::uint32_t width, std::uint32_t height, std::uint16_t depth);
// The same PackBits-coded, each of its rows `row`.
bytes psd_with_packbits_rows(std::uint32_t width, std::uint32_t height, const bytes& row);

// A lossless WebP (VP8L) of `width` × `height` white pixels (at most 16384 each way): its codes
// each have one symbol, so every pixel takes no bit at all and the file takes 32 bytes whatever
// its size, as libwebp decodes it.
bytes white_lossless_webp(std::uint32_t width, std::uint32_t height);

// A lossless JPEG (SOF3, Huffman-coded, as ffmpeg's ljpeg encoder writes one) of `width` ×
// `height` pixels of 8-bit RGB, each the colour `colour(x, y)` gives (0xRRGGBB): one scan of the
// three components, each sample predicted by the one to its left (the first row's first by 128,
// the first column's by the one above), the differences in the luminance DC table of the JPEG
// standard's examples.
bytes lossless_jpeg(int width, int height, const std::function<std::uint32_t(int, int)>& colour);

// A 16-bit RGGB DNG whose sensor of `width` × `height` is coded in lossless JPEG, with 128 bytes of
// that coding where it would need megabytes: LibRaw takes it for a sensor of that size.
bytes dng_claiming_pixels(std::uint32_t width, std::uint32_t height);

}  // namespace fixtures
