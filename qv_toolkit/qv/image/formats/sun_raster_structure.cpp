#include <qv/image/formats/sun_raster_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>
#include <qv/image/formats/kind_not_supported.h>

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

constexpr std::size_t header_size = 32;
constexpr std::uint32_t magic = 0x59A66A95;
constexpr std::uint32_t byte_encoded = 2;
constexpr std::uint32_t no_map = 0, equal_rgb_map = 1, raw_map = 2;
constexpr std::size_t map_type_at = 24;
constexpr std::uint64_t greatest_count = 0xFFFF;  // what the reader's 16-bit counters reach
constexpr std::uint64_t run_bytes = 3, greatest_run = 256;
constexpr unsigned char run_mark = 0x80;

enum class rle_read { whole, short_of_data, run_beyond };

// How the reader's RLE data of `size` bytes yields `pixel_bytes`: a mark byte and a count n
// stand for the next byte n + 1 times (n = 0: for the mark itself), any other byte for itself;
// a run goes on over rows and their pads, and past the last into the next raster read.
rle_read read_rle(const unsigned char* data, std::size_t size, std::uint64_t pixel_bytes) {
    std::size_t at = 0;
    std::uint64_t decoded = 0;
    while (decoded < pixel_bytes) {
        if (at >= size)
            return rle_read::short_of_data;
        if (data[at++] != run_mark) {
            ++decoded;
            continue;
        }
        if (at >= size)
            return rle_read::short_of_data;
        const unsigned count = data[at++];
        if (count != 0 && at++ >= size)
            return rle_read::short_of_data;
        decoded += count + 1u;
    }
    return decoded == pixel_bytes ? rle_read::whole : rle_read::run_beyond;
}

}  // namespace

std::string sun_raster_damage(const unsigned char* data, std::size_t size) {
    if (size < header_size || big_endian_32(data) != magic)
        return {};
    const std::uint64_t width = big_endian_32(data + 4), height = big_endian_32(data + 8);
    const std::uint32_t depth = big_endian_32(data + 12), type = big_endian_32(data + 20);
    const std::uint32_t map_type = big_endian_32(data + map_type_at), map_length = big_endian_32(data + 28);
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
    const std::uint64_t data_bytes = size - std::min<std::uint64_t>(pixels_at, size);
    const std::uint64_t row_bytes = depth == 1 ? (width + 7) / 8 : width * (depth / 8);
    const std::uint64_t padding = (depth == 1 ? (width + 7) / 8 : width) % 2;  // as the reader counts it
    const std::uint64_t pixel_data = (row_bytes + padding) * height;
    if (type == byte_encoded ? pixel_data * run_bytes > data_bytes * greatest_run : pixel_data > data_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    if (type == byte_encoded) {
        switch (read_rle(data + pixels_at, std::size_t(data_bytes), pixel_data)) {
        case rle_read::short_of_data: return pixels_beyond_data(data_bytes, width, height);
        case rle_read::run_beyond: return "its last run goes on past its pixels";
        case rle_read::whole: break;
        }
    }
    return {};
}

std::string sun_raster_kind_not_supported(const unsigned char* data, std::size_t size) {
    if (size < header_size || big_endian_32(data) != magic)
        return {};
    const std::uint32_t depth = big_endian_32(data + 12);
    if ((depth != 1 && depth != 8) || big_endian_32(data + map_type_at) != raw_map)
        return {};
    return not_supported_clause("a Sun raster of " + std::to_string(depth) + (depth == 1 ? " bit" : " bits") +
                                " a pixel with a raw colour map");
}

sun_raster_colours sun_raster_colours_put_right(const unsigned char* data, std::size_t size) {
    if (size < header_size || big_endian_32(data) != magic)
        return {};
    const std::uint32_t depth = big_endian_32(data + 12), map_type = big_endian_32(data + map_type_at);
    const std::uint32_t map_length = big_endian_32(data + 28);
    sun_raster_colours colours;
    if (depth == 1 && map_type == no_map)
        colours.palette = {{{255, 255, 255}}, {{0, 0, 0}}};
    const std::uint64_t entries = depth == 1 || depth == 8 ? std::uint64_t(1) << depth : 0;
    if (entries > 0 && map_type == equal_rgb_map && map_length == 3 * entries && size - header_size >= map_length) {
        // Its reds, then its greens, then its blues.
        const unsigned char* map = data + header_size;
        for (std::uint64_t i = 0; i < entries; ++i)
            colours.palette.push_back({map[i], map[entries + i], map[2 * entries + i]});
        colours.patches.push_back({map_type_at, {0, 0, 0, std::uint8_t(raw_map)}});
    }
    return colours;
}

}  // namespace qv
