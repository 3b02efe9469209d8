/*
 * Finds how a directory is cut into strips or tiles, then decodes one strip or tile at a time into
 * a buffer of `grid.size` bytes and counts the rows that came out whole.
 */
#include <qv/image/tiff/tiff_striles.h>

#include <algorithm>

namespace qv {

strile_grid grid_of(TIFF* tif, std::uint32_t width, std::uint32_t height) {
    strile_grid grid;
    grid.tiled = TIFFIsTiled(tif);
    grid.size = grid.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    if (grid.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &grid.width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &grid.rows);
    } else {
        grid.width = width;
        grid.rows = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &grid.rows);
        // ROWSPERSTRIP may exceed the picture, so one strip is capped at its height.
        grid.rows = std::min(grid.rows, height);
    }
    return grid;
}

// Rounds up to whole bytes: 10 samples of 1 bit take (10 + 7) / 8 = 2.
std::uint64_t row_bytes(std::uint64_t samples, int bits) {
    return (samples * std::uint64_t(bits) + 7) / 8;
}

std::uint32_t read_strile(TIFF* tif, const strile_grid& grid, const strile_area& area, int plane, std::size_t per_pixel, int bits,
                 void* buffer) {
    const tmsize_t got =
        grid.tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, area.x, area.y, 0, std::uint16_t(plane)), buffer, grid.size)
                   : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, area.y, std::uint16_t(plane)), buffer, grid.size);
    if (got <= 0)
        return 0;
    // Each row begins at a byte.
    const std::uint64_t stride = row_bytes(std::uint64_t(grid.width) * per_pixel, bits);
    // The last row needs only its own bytes, not a whole stride, since an edge tile's area can be
    // narrower than the tile.
    const std::uint64_t needed = std::uint64_t(area.rows - 1) * stride + row_bytes(std::uint64_t(area.width) * per_pixel, bits);
    if (std::uint64_t(got) >= needed)
        return area.rows;
    // A short decode keeps only full strides: stride 100 and 250 bytes give 2 rows.
    return stride == 0 ? 0 : std::uint32_t(std::min<std::uint64_t>(std::uint64_t(got) / stride, area.rows));
}

}  // namespace qv
