#pragma once
// TIFFs of a photograph's size and larger, written with libtiff for the benchmarks: any colour
// model (a palette with its colour map), samples of 1 to 16 bits (packed as TIFF packs them), in
// strips or tiles, in one plane or in planes of their own, in any compression libtiff writes.
// Written a row at a time, so a picture of 12600 × 12600 is written without its samples all in
// memory.
#include <QString>

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace fixtures {

struct large_tiff_layout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t bits = 8;
    std::uint16_t samples = 1;
    std::vector<std::uint16_t> extras = {};  // the kinds of the samples beyond the colour model's
    bool separate_planes = false;
    std::uint32_t rows_per_strip = 0;  // 0: the whole picture in one strip (of each plane)
    std::uint32_t tile_side = 0;       // 0: strips
    std::uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
    bool floating = false;  // 32-bit floating point, each stored value of the rows over 65535
    // A palette's reds, then its greens and blues, 2 to the bits of each; none where empty.
    std::vector<std::uint16_t> colour_map = {};
};

// Fills `row` (the picture's width × its samples, pixel after pixel) with the stored values of
// row `y`, each below 2 to the layout's bits.
using large_tiff_rows = std::function<void(std::uint32_t y, std::vector<std::uint16_t>& row)>;

// Writes the picture of `rows` laid out as `layout` at `path`; throws where libtiff can't.
void write_large_tiff(const QString& path, const large_tiff_layout& layout, const large_tiff_rows& rows);

}  // namespace fixtures
