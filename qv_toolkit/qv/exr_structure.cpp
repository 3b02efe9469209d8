#include <qv/exr_structure.h>

#include <qv/decode_cost.h>
#include <qv/file_structure.h>
#include <qv/image_file_sections.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace qv {

namespace {

constexpr std::uint32_t tiled = 0x200, several_parts = 0x1000;
// OpenEXR reads names of up to 255 bytes whether or not the file's flags allow long names.
constexpr std::size_t longest_name = 255;
enum compression : unsigned char { none = 0, rle, zips, zip, piz, pxr24, b44, b44a, dwaa, dwab };

struct channel {
    std::string name;
    std::uint64_t bytes = 0;  // of a sample: 2 for a half, 4 for a float or an unsigned int
    std::uint64_t x_sampling = 1, y_sampling = 1;
};

// What a part's header says of its pixels.
struct part {
    bool window = false;
    std::int64_t min_x = 0, min_y = 0, max_x = -1, max_y = -1;
    std::vector<channel> channels;
    unsigned char coding = none;
    bool tiles = false;
    std::uint64_t tile_width = 0, tile_height = 0;
    unsigned level_mode = 0;  // one level, mipmaps, ripmaps
    bool round_up = false;

    std::uint64_t width() const { return std::uint64_t(max_x - min_x + 1); }
    std::uint64_t height() const { return std::uint64_t(max_y - min_y + 1); }
};

std::int32_t signed_32(const unsigned char* p) {
    return std::int32_t(little_endian_32(p));
}

// A name of at most `longest` bytes ended by a NUL, at `at`; its end (after the NUL).
std::optional<std::size_t> name_end(const unsigned char* data, std::size_t size, std::size_t at, std::size_t longest) {
    const std::size_t left = std::min(size - std::min(at, size), longest + 1);
    const void* end = std::memchr(data + at, 0, left);
    return end ? std::optional<std::size_t>(std::size_t(static_cast<const unsigned char*>(end) - data) + 1) : std::nullopt;
}

std::vector<channel> channels_of(const unsigned char* value, std::size_t size) {
    std::vector<channel> list;
    for (std::size_t at = 0; at < size && value[at] != 0;) {
        const void* end = std::memchr(value + at, 0, size - at);
        if (!end)
            break;
        channel c;
        c.name.assign(reinterpret_cast<const char*>(value + at), static_cast<const unsigned char*>(end) - (value + at));
        at += c.name.size() + 1;
        if (size - at < 16)
            break;
        c.bytes = little_endian_32(value + at) == 1 ? 2 : 4;  // half; unsigned int and float take 4
        c.x_sampling = std::max<std::uint32_t>(1, little_endian_32(value + at + 8));
        c.y_sampling = std::max<std::uint32_t>(1, little_endian_32(value + at + 12));
        at += 16;
        list.push_back(c);
    }
    return list;
}

void take_attribute(part& p, const std::string& name, const std::string& type, const unsigned char* value,
                    std::size_t size) {
    if (name == "dataWindow" && type == "box2i" && size >= 16) {
        p.window = true;
        p.min_x = signed_32(value);
        p.min_y = signed_32(value + 4);
        p.max_x = signed_32(value + 8);
        p.max_y = signed_32(value + 12);
    } else if (name == "channels" && type == "chlist") {
        p.channels = channels_of(value, size);
    } else if (name == "compression" && type == "compression" && size >= 1) {
        p.coding = value[0];
    } else if (name == "tiles" && type == "tiledesc" && size >= 9) {
        p.tiles = true;
        p.tile_width = little_endian_32(value);
        p.tile_height = little_endian_32(value + 4);
        p.level_mode = value[8] & 0x0F;
        p.round_up = (value[8] >> 4) != 0;
    }
}

std::uint64_t lines_in_chunk(unsigned char coding) {
    switch (coding) {
    case zip:
    case pxr24: return 16;
    case piz:
    case b44:
    case b44a:
    case dwaa: return 32;
    case dwab: return 256;
    default: return 1;
    }
}

// The size of a level, as OpenEXR rounds it.
std::uint64_t level_size(std::uint64_t size, unsigned level, bool round_up) {
    const std::uint64_t shifted = size >> level;
    return std::max<std::uint64_t>(1, round_up && (shifted << level) < size ? shifted + 1 : shifted);
}

unsigned level_count(std::uint64_t size, bool round_up) {
    unsigned levels = 1;
    while (level_size(size, levels - 1, round_up) > 1)
        ++levels;
    return levels;
}

// The chunks whose offsets the table lists: scan-line blocks, or the tiles of every level.
std::uint64_t chunk_count(const part& p) {
    if (!p.tiles)
        return (p.height() + lines_in_chunk(p.coding) - 1) / lines_in_chunk(p.coding);
    if (p.tile_width == 0 || p.tile_height == 0)
        return 0;
    const auto tiles_of = [&](std::uint64_t width, std::uint64_t height) {
        return saturated_product((width + p.tile_width - 1) / p.tile_width, (height + p.tile_height - 1) / p.tile_height);
    };
    const unsigned x_levels = level_count(p.width(), p.round_up), y_levels = level_count(p.height(), p.round_up);
    std::uint64_t count = 0;
    if (p.level_mode == 0) {
        count = tiles_of(p.width(), p.height());
    } else if (p.level_mode == 1) {
        for (unsigned l = 0; l < std::max(x_levels, y_levels); ++l)
            count += tiles_of(level_size(p.width(), l, p.round_up), level_size(p.height(), l, p.round_up));
    } else {
        for (unsigned ly = 0; ly < y_levels; ++ly)
            for (unsigned lx = 0; lx < x_levels; ++lx)
                count += tiles_of(level_size(p.width(), lx, p.round_up), level_size(p.height(), ly, p.round_up));
    }
    return count;
}

bool has(const part& p, const char* name) {
    return std::any_of(p.channels.begin(), p.channels.end(), [name](const channel& c) { return c.name == name; });
}

// What the reader allocates a pixel: RGBA, RGB (also from luminance and chroma), or one float.
std::uint64_t bitmap_bytes_per_pixel(const part& p) {
    if (p.channels.size() >= 3)
        return has(p, "A") && has(p, "R") ? 16 : 12;
    return 4;
}

}  // namespace

std::string exr_damage(const unsigned char* data, std::size_t size) {
    if (size < 8 || std::memcmp(data, "\x76\x2F\x31\x01", 4) != 0)
        return {};
    const std::uint32_t flags = little_endian_32(data + 4) & 0xFFFFFF00;
    // The headers: one, or one a part, each ended by an empty name, the list by an empty header.
    std::vector<part> parts(1);
    parts[0].tiles = (flags & tiled) != 0;
    std::size_t at = 8;
    for (;;) {
        if (at >= size)
            return {};  // OpenEXR stops at the file's end
        if (data[at] == 0) {
            ++at;
            if (!(flags & several_parts))
                break;
            if (at < size && data[at] == 0) {
                ++at;
                break;
            }
            parts.emplace_back();
            continue;
        }
        const std::optional<std::size_t> name = name_end(data, size, at, longest_name);
        const std::optional<std::size_t> type = name ? name_end(data, size, *name, longest_name) : std::nullopt;
        if (!type || size - *type < 4)
            return {};
        const std::int32_t claimed = signed_32(data + *type);
        const std::size_t value = *type + 4;
        if (claimed < 0)
            return {};  // refused
        if (std::uint64_t(claimed) > size - value)
            return "its attribute \"" + std::string(reinterpret_cast<const char*>(data + at)) + "\" claims " +
                   std::to_string(claimed) + " bytes, more than the " + std::to_string(size - value) + " left of the file";
        take_attribute(parts.back(), reinterpret_cast<const char*>(data + at), reinterpret_cast<const char*>(data + *name),
                       data + value, std::size_t(claimed));
        at = value + std::size_t(claimed);
    }
    // FreeImage decodes the first part; every part's table of offsets follows the headers.
    const part& first = parts.front();
    if (!first.window || first.max_x < first.min_x || first.max_y < first.min_y)
        return {};  // refused by OpenEXR
    std::uint64_t tables = 0;
    for (const part& p : parts)
        if (p.window && p.max_x >= p.min_x && p.max_y >= p.min_y)
            tables += saturated_product(chunk_count(p), 8);
    if (tables > size - at)
        return "its table of chunks claims " + std::to_string(tables) + " bytes, more than the " +
               std::to_string(size - at) + " left of the file";
    const std::uint64_t data_bytes = size - at - tables;
    const std::uint64_t width = first.width(), height = first.height();
    if (first.coding == none && !first.tiles) {
        // Each line of each channel, after each chunk's line number and size.
        std::uint64_t line_bytes = 8;
        for (const channel& c : first.channels)
            line_bytes += (width + c.x_sampling - 1) / c.x_sampling * c.bytes / c.y_sampling;
        if (height > data_bytes / line_bytes)
            return pixels_beyond_data(data_bytes, width, height);
        return {};
    }
    // The reader's float bitmap, beside the 16-bit RGBA one it is laid out into and the 8-bit one
    // that follows (decode_peak_benchmark: 24.3 bytes a pixel of RGB halves in ZIP).
    constexpr std::uint64_t laid_out_bytes = 8 + 4;
    const std::uint64_t pixels = saturated_product(width, height);
    return cost_beyond_photographs({pixels, saturated_product(pixels, bitmap_bytes_per_pixel(first) + laid_out_bytes),
                                    16 + laid_out_bytes},
                                   width, height, data_bytes);
}

}  // namespace qv
