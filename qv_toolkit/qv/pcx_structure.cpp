/*
 * Checks a PCX header against its reader's rules in a fixed order: first the headers the reader
 * refuses by itself, which give an empty clause, then plane layouts it cannot decode, then rows
 * shorter than the width, and last more row bytes than the data after the header could yield. Each
 * check returns at once, so only the first damage found is reported.
 */
#include <qv/pcx_structure.h>

#include <qv/file_structure.h>
#include <qv/image_file_sections.h>

#include <cstdint>

namespace qv {

namespace {

constexpr std::size_t header_size = 128;
constexpr std::uint64_t greatest_run = 256;  // from two bytes

}  // namespace

std::string pcx_damage(const unsigned char* data, std::size_t size) {
    if (size < header_size)
        return {};
    // Bytes 0 to 3 hold the manufacturer mark, version, encoding and bits per plane; a value
    // outside the accepted ranges is a header the reader refuses, so no damage is reported.
    const unsigned version = data[1], encoding = data[2], bits = data[3];
    if (data[0] != 0x0A || version > 5 || encoding > 1 || (bits != 1 && bits != 8))
        return {};
    const std::uint16_t left = little_endian_16(data + 4), top = little_endian_16(data + 6);
    const std::uint16_t right = little_endian_16(data + 8), bottom = little_endian_16(data + 10);
    if (left >= right || top >= bottom)
        return {};
    // The window's edges are inclusive: left 0 and right 99 give a width of 100.
    const std::uint64_t width = right - left + 1u, height = bottom - top + 1u;
    const unsigned planes = data[65];
    const std::uint64_t plane_row_bytes = little_endian_16(data + 66);
    const unsigned bit_count = bits * planes;
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24)
        return {};  // refused before the pixels are allocated
    const bool one_plane = planes == 1, four_planes_of_bits = planes == 4 && bits == 1, three_planes_of_bytes = planes == 3 && bits == 8;
    if (!one_plane && !four_planes_of_bits && !three_planes_of_bytes)
        return "its " + std::to_string(planes) + " planes of " + std::to_string(bits) +
               " bits make pixels its reader allocates but does not decode";
    // Each plane row needs whole bytes: 100 pixels of 1 bit take (100 + 7) / 8 = 13 bytes.
    const std::uint64_t needed_plane_row = (width * bits + 7) / 8;
    if (plane_row_bytes < needed_plane_row)
        return "its rows of " + std::to_string(plane_row_bytes) + " bytes a plane are shorter than its " +
               std::to_string(width) + " pixels";
    const std::uint64_t data_bytes = size - header_size;
    const std::uint64_t row_bytes = plane_row_bytes * planes;
    // Under RLE one two-byte pair stands for up to 256 bytes, so each data byte yields at most
    // 128: 1000 data bytes can fill at most 128000 row bytes.
    const std::uint64_t ratio = encoding == 1 ? greatest_run / 2 : 1;
    if (row_bytes * height > data_bytes * ratio)
        return pixels_beyond_data(data_bytes, width, height);
    return {};
}

}  // namespace qv
