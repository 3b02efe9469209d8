#include <qv/image/formats/sgi_structure.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>
#include <qv/image/formats/kind_not_supported.h>

#include <cstdint>

namespace qv {

namespace {

constexpr std::size_t header_size = 512;
constexpr std::uint16_t magic = 474;

// The bytes of a pixel the reader allocates, of `channels` (0 where it refuses that number).
std::uint64_t allocated_pixel_bytes(std::uint64_t channels) {
    switch (channels) {
    case 1: return 1;
    case 3: return 3;
    case 2:  // grey and alpha, laid out as RGBA
    case 4: return 4;
    default: return 0;
    }
}

}  // namespace

std::string sgi_damage(const unsigned char* data, std::size_t size) {
    if (size < header_size || big_endian_16(data) != magic)
        return {};
    const bool run_length = data[2] == 1;
    const unsigned bytes_per_channel = data[3];
    const std::uint32_t colour_map = big_endian_32(data + 104);
    if (bytes_per_channel != 1 || colour_map != 0)
        return {};  // refused before anything is allocated
    const std::uint16_t dimensions = big_endian_16(data + 4);
    const std::uint64_t width = big_endian_16(data + 6);
    const std::uint64_t height = dimensions < 2 ? 1 : big_endian_16(data + 8);
    const std::uint64_t channels = dimensions < 3 ? 1 : big_endian_16(data + 10);
    const std::uint64_t data_bytes = size - header_size;
    const std::uint64_t rows = height * channels;
    if (run_length) {
        // The table of where each row starts, then the table of their lengths the reader skips:
        // it allocates the first before it reads it, also for a count of channels it refuses.
        if (rows > data_bytes / 8)
            return "its row tables claim " + std::to_string(8 * rows) + " bytes, more than the " +
                   std::to_string(data_bytes) + " left of the file";
        const std::uint64_t pixel_bytes = allocated_pixel_bytes(channels);
        if (pixel_bytes == 0)
            return {};
        for (std::uint64_t row = 0; row < rows; ++row)
            if (big_endian_32(data + header_size + 4 * row) >= size)
                return "its row " + std::to_string(row) + " starts beyond the end of the file";
        const std::uint64_t pixels = width * height;
        // Its bitmap, then the 32-bit one it is laid out into; 4 channels at the most.
        return cost_beyond_photographs({pixels, pixels * (pixel_bytes + 4), 4 + 4}, width, height, data_bytes);
    }
    if (allocated_pixel_bytes(channels) == 0)
        return {};
    if (width * rows > data_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    return {};
}

std::string sgi_kind_not_supported(const unsigned char* data, std::size_t size) {
    if (size < header_size || big_endian_16(data) != magic || data[3] != 2)
        return {};
    return not_supported_clause("an SGI image of 16 bits a channel");
}

}  // namespace qv
