#pragma once
// TIFFs of sample layouts some writers use, made with libtiff: without a SamplesPerPixel tag (and at
// 1 bit without BitsPerSample), as Pillow writes its grey and palette pictures, and in tiles of
// separate planes or of all samples of a pixel with extra samples, as tiffcp and tifffile write
// them on request; of any depth up to 16 bits a sample and of 32. Each sample's stored value comes
// from a function of the pixel, the sample and its bits.
#include "fixtures.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fixtures {

// The stored value of `sample` of pixel (x, y) at `bits` bits.
using stored_values = std::function<unsigned(int x, int y, int sample, int bits)>;

// One sample of `bits` a pixel, in strips of 5 rows or tiles of 16 × 16, in either byte order,
// classic or BigTIFF. A palette's entry `i` is palette_entry(i).
struct untagged_tiff {
    std::uint16_t photometric;
    std::uint16_t bits;
    bool big_endian = false;
    bool big_tiff = false;
    bool tiled = false;
    // Red, green and blue of 16 bits, each a byte's value times 257.
    static std::array<std::uint16_t, 3> palette_entry(unsigned index);
};
bytes tiff_without_samples_per_pixel(const untagged_tiff& tiff, int width, int height, const stored_values& value);

// `samples` of `bits` each in planes of their own, in tiles of 16 × 16 (LZW-compressed), the
// sample after the colour ones of the `extra` kind where there is one, with the ICC `profile`
// where one is given; a palette's entries as untagged_tiff's.
struct separate_tiles_tiff {
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    std::optional<std::uint16_t> extra = std::nullopt;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    bytes profile = {};
};
bytes tiff_in_separate_tiles(const separate_tiles_tiff& tiff, int width, int height, const stored_values& value);

// `samples` of `bits` each a pixel, one after another, in tiles of 16 × 16 (LZW-compressed), the
// samples after the colour ones of the `extras` kinds; SampleFormat only where `format` is given,
// as tifffile writes unsigned integers.
struct contiguous_tiles_tiff {
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    std::vector<std::uint16_t> extras = {};
    std::optional<std::uint16_t> format = std::nullopt;
};
bytes tiff_in_contiguous_tiles(const contiguous_tiles_tiff& tiff, int width, int height, const stored_values& value);

}  // namespace fixtures
