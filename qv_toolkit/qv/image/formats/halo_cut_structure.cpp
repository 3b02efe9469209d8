/*
 * Walks a Dr. Halo CUT's run codes the way its reader fills pixels, from the 8-byte header to the
 * last pixel the header declares. It stops with a clause at the first code that would read past
 * the file, cross a row's end or end too many rows, and returns empty when every pixel is reached.
 */
#include <qv/image/formats/halo_cut_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <cstdint>

namespace qv {

std::string halo_cut_damage(const unsigned char* data, std::size_t size) {
    constexpr std::size_t header_size = 8;  // width, height, four bytes the reader skips
    if (size < header_size)
        return {};
    const std::uint64_t width = little_endian_16(data), height = little_endian_16(data + 2);
    if (width == 0 || height == 0)
        return {};
    const std::uint64_t pixels = width * height;
    // Measures only the bytes after the header against the picture; size is at least 8 here, so
    // the subtraction can't wrap.
    const auto short_of_pixels = [&] { return pixels_beyond_data(size - header_size, width, height); };
    // Only height - 1 row ends fit: for a height of 3, the third count of 0 is refused.
    std::uint64_t filled = 0, column = 0, rows_below = height - 1;
    std::size_t at = header_size;
    while (filled < pixels) {
        if (at >= size)
            return short_of_pixels();
        const unsigned char count = data[at++];
        if (count == 0) {
            if (rows_below == 0)
                return "its codes end more rows than its " + std::to_string(height) + " rows";
            --rows_below;
            column = 0;
            at += 2;  // two bytes the reader skips after a row's end
            continue;
        }
        const std::uint64_t run = count & 0x7F;
        // With the high bit set, one byte is repeated: 0x85 is 5 pixels from 1 byte. Without it,
        // each pixel has its own byte: 0x05 is 5 pixels from 5 bytes. 0x80 reads one byte and
        // fills nothing.
        const std::uint64_t code_bytes = count & 0x80 ? 1 : run;
        if (column + run > width)
            return "a run of its codes crosses the end of a row";
        // at can pass size after a row end's skip, so it is clamped before subtracting.
        if (code_bytes > size - std::min(at, size))
            return short_of_pixels();
        at += code_bytes;
        column += run;
        filled += run;
    }
    return {};
}

}  // namespace qv
