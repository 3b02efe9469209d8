#pragma once
// A TIFF directory's strips or tiles ("striles", as libtiff calls them), each decoded with
// libtiff, for the TIFF road's decoders.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// How the picture is cut into strips or tiles: the decoded bytes of one, the pixels a row of one
// holds (the picture's width for strips) and its rows.
struct strile_grid {
    bool tiled = false;
    tmsize_t size = 0;
    std::uint32_t width = 0, rows = 0;
};

strile_grid grid_of(TIFF* tif, std::uint32_t width, std::uint32_t height);

// Where a strip or tile lies in the picture: its first column and row, its width and rows.
struct strile_area {
    std::uint32_t x, y, width, rows;
};

// The bytes of `samples` samples of `bits` each, as libtiff packs them into a row.
std::uint64_t row_bytes(std::uint64_t samples, int bits);

// Decodes the strip or tile of `plane` at `area` into `buffer` (of grid.size bytes): the rows of
// the area libtiff gave whole (`per_pixel` samples a pixel of `bits` each), all of them where it
// gave as many samples as the area holds, none where it can't decode it.
std::uint32_t read_strile(TIFF* tif, const strile_grid& grid, const strile_area& area, int plane, std::size_t per_pixel, int bits,
                 void* buffer);

// The strips that did not decode whole, of how many, and the rows that did decode.
struct strips_in_part {
    std::uint32_t damaged = 0, all = 0;
    std::uint64_t rows_decoded = 0;
    std::string why = {};  // libtiff's last error
};

}  // namespace qv
