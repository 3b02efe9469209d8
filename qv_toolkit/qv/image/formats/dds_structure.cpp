#include <qv/image/formats/dds_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qv {

namespace {

constexpr std::size_t header_size = 128;
constexpr std::uint32_t pitch_given = 0x8;
constexpr std::uint32_t four_cc_given = 0x4, rgb_given = 0x40;

// The bytes a pixel of `bits` takes in the bitmap the reader allocates for it.
std::uint64_t allocated_bits(std::uint32_t bits) {
    switch (bits) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32: return bits;
    case 16: return 24;  // converted as it is read
    default: return 8;   // FreeImage allocates any other depth at 8 bits
    }
}

std::string rgb_damage(const std::array<unsigned char, header_size>& header, std::uint64_t width, std::uint64_t height,
                       std::uint64_t data_bytes) {
    const std::uint32_t bits = little_endian_32(&header[88]);
    const std::uint64_t file_row = (width * bits + 7) / 8;
    const std::uint64_t read_row = (width * allocated_bits(bits) + 7) / 8;  // what the reader reads of each
    const bool pitch = little_endian_32(&header[8]) & pitch_given;
    // The reader reads a row, then moves on by the pitch less the row: its rows start a pitch apart.
    const std::int64_t row_distance = pitch ? std::int32_t(little_endian_32(&header[20])) : std::int64_t(read_row);
    if (height > 1 && row_distance < std::int64_t(file_row))
        return "its rows of " + std::to_string(file_row) + " bytes lie " + std::to_string(row_distance) + " bytes apart";
    if (std::uint64_t(row_distance) * (height - 1) + file_row > data_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    return {};
}

std::uint32_t four_cc_of(const char* code) {
    return little_endian_32(reinterpret_cast<const unsigned char*>(code));
}

// Whether the header's surface is in DXT1, DXT3 or DXT5 blocks, which the reader decodes.
bool in_blocks(const std::array<unsigned char, header_size>& header) {
    const std::uint32_t format = little_endian_32(&header[80]), four_cc = little_endian_32(&header[84]);
    return !(format & rgb_given) && (format & four_cc_given) &&
           (four_cc == four_cc_of("DXT1") || four_cc == four_cc_of("DXT3") || four_cc == four_cc_of("DXT5"));
}

}  // namespace

std::optional<dds_block_sides> dds_sides_in_blocks(const unsigned char* data, std::size_t size) {
    if (size < header_size)
        return std::nullopt;
    std::array<unsigned char, header_size> header{};
    std::memcpy(header.data(), data, header_size);
    const auto width = std::int32_t(little_endian_32(&header[16])), height = std::int32_t(little_endian_32(&header[12]));
    if (!in_blocks(header) || width <= 0 || height <= 0 || (width % 4 == 0 && height % 4 == 0))
        return std::nullopt;
    const auto whole = [](std::int32_t side) { return (std::uint32_t(side) + 3) & ~3u; };
    const auto bytes_of = [](std::uint32_t value) {
        return std::vector<unsigned char>{std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    };
    return dds_block_sides{unsigned(width), unsigned(height), {{12, bytes_of(whole(height))}, {16, bytes_of(whole(width))}}};
}

std::string dds_damage(const unsigned char* data, std::size_t size) {
    // The reader takes the header as far as the file holds it, the rest as zeros.
    std::array<unsigned char, header_size> header{};
    std::memcpy(header.data(), data, std::min(size, header_size));
    const std::uint32_t format = little_endian_32(&header[80]);
    const auto width = std::int32_t(little_endian_32(&header[16])), height = std::int32_t(little_endian_32(&header[12]));
    const std::uint64_t data_bytes = size - std::min(size, header_size);
    const bool rgb = format & rgb_given;
    const bool blocks = !rgb && (format & four_cc_given);
    const bool dxt1 = blocks && little_endian_32(&header[84]) == four_cc_of("DXT1");
    if (!rgb && !in_blocks(header))
        return {};  // nothing is allocated
    if (width < 0 || height < 0)
        return "it declares a negative size (" + std::to_string(width) + " × " + std::to_string(height) + ")";
    if (width == 0 || height == 0)
        return {};
    if (rgb)
        return rgb_damage(header, std::uint64_t(width), std::uint64_t(height), data_bytes);
    // Blocks of 4 × 4, the last of a row or column partly beyond the picture; the reader is given
    // sides of whole blocks (dds_sides_in_blocks).
    const std::uint64_t block_bytes = dxt1 ? 8 : 16;
    const std::uint64_t block_count = (std::uint64_t(width) + 3) / 4 * ((std::uint64_t(height) + 3) / 4);
    if (block_count * block_bytes > data_bytes)
        return pixels_beyond_data(data_bytes, std::uint64_t(width), std::uint64_t(height));
    return {};
}

}  // namespace qv
