#pragma once
// What a decode may cost where the coding has no known greatest ratio (arithmetic-coded JPEGs;
// TIFFs in JPEG, CCITT, JBIG, LZMA, ZSTD or WebP; RLE-coded BMPs; WebP files): their data may stand
// for any number of pixels, so the file's size can't say that the pixels are not there. A blank
// picture of 6000 × 4000 takes a few kilobytes, and so does a product photographed on white. What
// is bounded is the cost: a picture no larger than cameras make is decoded whatever its ratio, as
// a photograph of that size is; a larger one only where its data is at least a 1032nd of the
// memory it takes, which no picture of real detail comes near.
#include <cstdint>
#include <limits>
#include <string>

namespace qv {

// A camera's picture at the most: some 151 million pixels (14204 × 10652) at the largest, each of
// four channels of 16 bits at the deepest. The fuzz build sets its own (cmake/RotavueTargets.cmake).
#ifdef ROTAVUE_FUZZ_LARGEST_CAMERA_PIXELS
inline constexpr std::uint64_t largest_camera_pixels = ROTAVUE_FUZZ_LARGEST_CAMERA_PIXELS;
#else
inline constexpr std::uint64_t largest_camera_pixels = 160'000'000;
#endif
inline constexpr std::uint64_t largest_camera_bytes_per_pixel = 8;

// What the library holds of every pixel it decodes, at the least: 32 bits.
inline constexpr std::uint64_t held_bytes_per_pixel = 4;

// The most memory, as a multiple of its coded data, a picture larger than cameras make may take:
// what deflate reaches at the most, on a blank picture.
inline constexpr std::uint64_t greatest_cost_ratio = 1032;

// Why a decode that fills `decoded_pixels` (whole tiles or blocks included) taking
// `decoded_bytes` at the file's own depth, of a picture of `width` × `height`, from `data_bytes`
// of coded data, would cost more than any photograph's, as a clause ("its 30000 × 30000 pixels
// would take 3600000000 bytes in memory, more than a camera's picture, and more than 1032 times
// its image data (2048 bytes)"); empty when it would not.
// a × b, or the greatest number where that is more: sizes read from a header may be near 2^64.
inline std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max() : a * b;
}

std::string cost_beyond_photographs(std::uint64_t decoded_pixels, std::uint64_t decoded_bytes, std::uint64_t width,
                                    std::uint64_t height, std::uint64_t data_bytes);

}  // namespace qv
