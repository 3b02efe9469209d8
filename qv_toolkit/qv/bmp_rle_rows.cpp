/*
 * Returns the byte ranges to decode: for an RLE8 BMP whose last four bytes are end-of-row then
 * end-of-picture, every byte except that end-of-row; otherwise the whole file.
 */
#include <qv/bmp_rle_rows.h>

#include <qv/image_file_sections.h>

#include <cstring>

namespace qv {

byte_ranges bmp_parts_to_decode(const unsigned char* data, std::size_t size) {
    constexpr std::size_t info_header_at = 14, info_header_size = 40;
    constexpr std::uint32_t rle8 = 1;
    const byte_ranges whole = {{0, size}};
    if (size < info_header_at + info_header_size + 4 || little_endian_32(data + info_header_at) != info_header_size ||
        little_endian_16(data + info_header_at + 14) != 8 || little_endian_32(data + info_header_at + 16) != rle8)
        return whole;
    const unsigned char row_then_picture_end[4] = {0x00, 0x00, 0x00, 0x01};
    if (std::memcmp(data + size - 4, row_then_picture_end, 4) != 0)
        return whole;
    // For 100 bytes the ranges are [0, 96) and [98, 100).
    return {{0, size - 4}, {size - 2, size}};
}

}  // namespace qv
