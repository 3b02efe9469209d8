#pragma once
// What a decode may cost where the coding has no known greatest ratio (arithmetic-coded JPEGs;
// TIFFs in JPEG, CCITT, JBIG, LZMA, ZSTD or WebP; RLE-coded BMPs and SGI images; WebP, OpenEXR and
// JPEG 2000 files; camera sensors): their data may stand for any number of pixels, so the file's
// size can't say that the pixels are not there. A blank picture of 6000 × 4000 takes a few
// kilobytes, and so does a product photographed on white. What is bounded is the cost, the memory
// the decode holds at its peak, as each coding's reader measures it (decode_peak_benchmark prints
// what the decoders really take): a picture no larger than cameras make is decoded whatever its
// ratio, as a photograph of that size is; a larger one only where its data is at least a 1032nd
// of that memory, which no picture of real detail comes near. Such a refusal is no damage: the
// file may be a legal picture, too large to load here.
#include <cstdint>
#include <limits>
#include <string>

namespace qv {

// A camera's picture at the most: some 151 million pixels (14204 × 10652) at the largest. The fuzz
// build sets its own (cmake/RotavueTargets.cmake).
#ifdef ROTAVUE_FUZZ_LARGEST_CAMERA_PIXELS
inline constexpr std::uint64_t largest_camera_pixels = ROTAVUE_FUZZ_LARGEST_CAMERA_PIXELS;
#else
inline constexpr std::uint64_t largest_camera_pixels = 160'000'000;
#endif

// The most memory, as a multiple of its coded data, a picture larger than cameras make may take:
// what deflate reaches at the most, on a blank picture.
inline constexpr std::uint64_t greatest_cost_ratio = 1032;

// What a refusal for cost begins with: the clause of a picture too large to load, not damaged.
inline constexpr char too_large_to_load[] = "it is too large to load: ";

// What decoding a picture costs, by its reader's model.
struct decode_cost {
    std::uint64_t pixels = 0;  // it fills, whole tiles or blocks included
    std::uint64_t bytes = 0;   // of memory the decode holds at its peak
    // What the decode holds a pixel, at the most, for a camera's picture in this coding: four
    // channels of 16 bits, or the coding's own deepest where a photograph may be deeper.
    std::uint64_t camera_pixel_bytes = 0;
};

// a × b, or the greatest number where that is more: sizes read from a header may be near 2^64.
inline std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max() : a * b;
}

// a + b, or the greatest number where that is more.
inline std::uint64_t saturated_sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Why a decode of `cost`, of a picture of `width` × `height` from `data_bytes` of coded data,
// would cost more than any photograph's, as a clause that begins with too_large_to_load ("it is
// too large to load: its 30000 × 30000 pixels would take 3600 MB of memory, more than the largest
// cameras' pictures (160 million pixels) take"); empty when it would not: where it has no more
// pixels than cameras make and takes no more than their largest picture would in this coding, or
// where its data is at least a greatest_cost_ratio-th of what it takes.
std::string cost_beyond_photographs(const decode_cost& cost, std::uint64_t width, std::uint64_t height,
                                    std::uint64_t data_bytes);

// Whether `clause`, a reason a file is refused, is a refusal for cost (cost_beyond_photographs).
bool is_refusal_for_cost(const std::string& clause);

// `clause`, a reason the file is refused, as it is said: "the file is damaged: " and the clause,
// but a refusal for cost as it stands; empty where `clause` is.
std::string refusal(const std::string& clause);

}  // namespace qv
