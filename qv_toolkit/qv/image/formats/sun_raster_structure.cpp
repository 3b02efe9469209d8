#include <qv/image/formats/sun_raster_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>
#include <qv/image/formats/kind_not_supported.h>

#include <algorithm>
#include <cstdint>
#include <optional>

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

constexpr std::size_t zero_in_rle_header = 20;  // 0 in every RLE raster: the high byte of its type (2)

// What the header says.
struct raster_header {
    std::uint64_t width = 0, height = 0;
    std::uint32_t depth = 0, type = 0, map_type = 0, map_length = 0;
    std::uint64_t pixels_at = 0;  // after the colour map, as the reader reads it

    // Each row stored as a whole number of 16-bit words, as the format defines.
    std::uint64_t row_bytes() const { return depth == 1 ? (width + 7) / 8 : width * (depth / 8); }
    std::uint64_t padded_row_bytes() const { return row_bytes() + row_bytes() % 2; }
};

std::optional<raster_header> read_header(const unsigned char* data, std::size_t size) {
    if (size < header_size || big_endian_32(data) != magic)
        return std::nullopt;
    raster_header h;
    h.width = big_endian_32(data + 4);
    h.height = big_endian_32(data + 8);
    h.depth = big_endian_32(data + 12);
    h.type = big_endian_32(data + 20);
    h.map_type = big_endian_32(data + map_type_at);
    h.map_length = big_endian_32(data + 28);
    // A map of all the palette's colours the reader refuses: no more of it than whole entries.
    const std::uint64_t map_bytes = h.map_type == equal_rgb_map ? h.map_length / 3 * 3
                                    : h.map_type == raw_map     ? h.map_length
                                                                : 0;
    h.pixels_at = header_size + map_bytes;
    return h;
}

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
    if (size >= 4 && size < header_size && big_endian_32(data) == magic)
        return header_cut_short(size, header_size);
    const std::optional<raster_header> raster = read_header(data, size);
    if (!raster || (raster->depth != 1 && raster->depth != 8 && raster->depth != 24 && raster->depth != 32))
        return {};
    const std::uint64_t width = raster->width, height = raster->height;
    if (width > greatest_count || height > greatest_count)
        return "its " + std::to_string(width) + " × " + std::to_string(height) +
               " pixels are more than its reader counts (65535 each way)";
    if (raster->map_type == equal_rgb_map && raster->depth > 8)
        return "it has a colour map for pixels of " + std::to_string(raster->depth) + " bits, which have no palette";
    const std::uint64_t data_bytes = size - std::min<std::uint64_t>(raster->pixels_at, size);
    const std::uint64_t pixel_data = raster->padded_row_bytes() * height;
    const bool rle = raster->type == byte_encoded;
    if (rle ? pixel_data * run_bytes > data_bytes * greatest_run : pixel_data > data_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    if (rle) {
        switch (read_rle(data + raster->pixels_at, std::size_t(data_bytes), pixel_data)) {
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

byte_ranges sun_raster_rows_as_read(const unsigned char* data, std::size_t size) {
    const std::optional<raster_header> raster = read_header(data, size);
    if (!raster || raster->depth != 32 || raster->width % 2 == 0 || raster->width > greatest_count ||
        raster->height > greatest_count || raster->pixels_at > size)
        return {};
    const std::uint64_t row_bytes = 4 * raster->width, pixel_bytes = row_bytes * raster->height;
    const std::size_t pixels_at = std::size_t(raster->pixels_at);
    byte_ranges parts;
    std::size_t from = 0;  // where the part being gathered begins
    // One byte put in after the part that ends at `to`, which ends `row_ends` rows.
    const auto put_in = [&](std::size_t to, std::uint64_t row_ends, std::size_t byte_at) {
        parts.emplace_back(from, to);
        from = to;
        for (std::uint64_t i = 0; i < row_ends; ++i) {
            parts.emplace_back(byte_at, byte_at + 1);
            if (data[byte_at] == run_mark)
                parts.emplace_back(zero_in_rle_header, zero_in_rle_header + 1);
        }
    };
    if (raster->type != byte_encoded) {
        // Any byte will do: the reader reads it and sets it aside.
        for (std::uint64_t row = 1; row <= raster->height && pixels_at + row * row_bytes <= size; ++row)
            put_in(pixels_at + std::size_t(row * row_bytes), 1, 0);
    } else {
        // After each code that ends a row, one more of the byte it stands for: the reader takes
        // that one for the pad, so a run that goes on over a row's end is as long for it as for
        // the file. The mark is put in as the mark and 0, any other byte as itself.
        std::uint64_t decoded = 0;
        for (std::size_t at = pixels_at; decoded < pixel_bytes && at < size;) {
            std::size_t byte_at = at;
            std::uint64_t count = 1;
            if (data[at] != run_mark) {
                at += 1;
            } else if (at + 1 < size && data[at + 1] == 0) {
                at += 2;
            } else if (at + 2 < size) {
                count = data[at + 1] + 1u;
                byte_at = at + 2;
                at += 3;
            } else {
                break;  // cut inside a code: damaged, and never decoded
            }
            const std::uint64_t row_ends = (decoded + count) / row_bytes - decoded / row_bytes;
            decoded += count;
            if (row_ends > 0)
                put_in(at, row_ends, byte_at);
        }
    }
    parts.emplace_back(from, size);
    return parts;
}

}  // namespace qv
