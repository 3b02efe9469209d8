/*
 * Checks a Sun raster's header against the bytes that follow it. Width, height, depth, coding and
 * colour map are read big-endian from the 32-byte header, and the pixels are placed after the map.
 * The rows the header claims are counted in bytes as the reader pads them. A file too short for
 * them, or one whose size or map the reader mishandles, gets a clause.
 */
#include <qv/sun_raster_structure.h>

#include <qv/file_structure.h>
#include <qv/image_file_sections.h>

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

constexpr std::size_t header_size = 32;
constexpr std::uint32_t magic = 0x59A66A95;
constexpr std::uint32_t byte_encoded = 2;
constexpr std::uint32_t equal_rgb_map = 1, raw_map = 2;
constexpr std::uint64_t greatest_count = 0xFFFF;  // what the reader's 16-bit counters reach
constexpr std::uint64_t run_bytes = 3, greatest_run = 256;

}  // namespace

std::string sun_raster_damage(const unsigned char* data, std::size_t size) {
    if (size < header_size || big_endian_32(data) != magic)
        return {};
    const std::uint64_t width = big_endian_32(data + 4), height = big_endian_32(data + 8);
    const std::uint32_t depth = big_endian_32(data + 12), type = big_endian_32(data + 20);
    const std::uint32_t map_type = big_endian_32(data + 24), map_length = big_endian_32(data + 28);
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return {};
    if (width > greatest_count || height > greatest_count)
        return "its " + std::to_string(width) + " × " + std::to_string(height) +
               " pixels are more than its reader counts (65535 each way)";
    std::uint64_t map_bytes = 0;
    if (map_type == equal_rgb_map) {
        if (depth > 8)
            return "it has a colour map for pixels of " + std::to_string(depth) + " bits, which have no palette";
        map_bytes = map_length / 3 * 3;  // a map of all the palette's colours the reader refuses
    } else if (map_type == raw_map) {
        map_bytes = map_length;
    }
    const std::uint64_t pixels_at = header_size + map_bytes;
    // Bytes after the header and map, or none where the map claims more than the file holds: 100
    // bytes with pixels at 800 give 0.
    const std::uint64_t data_bytes = size - std::min<std::uint64_t>(pixels_at, size);
    const std::uint64_t row_bytes = depth == 1 ? (width + 7) / 8 : width * (depth / 8);
    // Each row is padded to an even count, counted in bytes at 1 bit and in pixels above it. Width
    // 5 at 1 bit gives 1 byte plus 1; width 3 at 24 bits gives 9 plus 1.
    const std::uint64_t padding = (depth == 1 ? (width + 7) / 8 : width) % 2;  // as the reader counts it
    const std::uint64_t pixel_data = (row_bytes + padding) * height;
    // Coded, each 3 data bytes may stand for at most 256 pixel bytes, so 3 bytes cover 256 and no
    // more.
    if (type == byte_encoded ? pixel_data * run_bytes > data_bytes * greatest_run : pixel_data > data_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    return {};
}

}  // namespace qv
