#pragma once
// A TIFF directory's strips or tiles ("striles", as libtiff calls them), each decoded with
// libtiff, for the decoders of the kinds FreeImage decodes wrong.
#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Each strip or tile of the picture (`width` × `height`) decoded, of each of `planes` into a
// buffer of its own (all samples of a pixel, `per_pixel` of `bits` each, are in plane 0 where they
// are not in separate planes), and `put(rows, area, row)` called for each of its rows within the
// picture, `rows[p]` the row's first byte in plane `planes[p]`. False where the picture is cut in
// none, or a tile does not decode whole; a strip that does not is counted in `in_part`, and put as
// libtiff left its buffer.
template <typename Put>
bool for_each_strile_row(TIFF* tif, std::uint32_t width, std::uint32_t height, const std::vector<int>& planes,
                         std::size_t per_pixel, int bits, strips_in_part& in_part, Put put) {
    const strile_grid grid = grid_of(tif, width, height);
    if (grid.size <= 0 || grid.width == 0 || grid.rows == 0)
        return false;
    const std::size_t stride = std::size_t(row_bytes(std::uint64_t(grid.width) * per_pixel, bits));
    std::vector<std::vector<unsigned char>> read(planes.size(), std::vector<unsigned char>(std::size_t(grid.size)));
    std::vector<const unsigned char*> rows(planes.size());
    for (std::uint32_t y = 0; y < height; y += grid.rows)
        for (std::uint32_t x = 0; x < width; x += grid.width) {
            const strile_area area{x, y, std::min(grid.width, width - x), std::min(grid.rows, height - y)};
            std::uint32_t decoded = area.rows;
            for (std::size_t p = 0; p < planes.size(); ++p)
                decoded = std::min(decoded, read_strile(tif, grid, area, planes[p], per_pixel, bits, read[p].data()));
            in_part.rows_decoded += decoded;
            if (decoded < area.rows) {
                if (grid.tiled)
                    return false;
                ++in_part.damaged;
            }
            ++in_part.all;
            for (std::uint32_t row = 0; row < area.rows; ++row) {
                for (std::size_t p = 0; p < planes.size(); ++p)
                    rows[p] = read[p].data() + std::size_t(row) * stride;
                put(rows.data(), area, row);
            }
        }
    return true;
}

}  // namespace qv
