#include <qv/image/formats/exr_structure.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

constexpr std::uint32_t tiled = 0x200, long_names = 0x400, non_image = 0x800, several_parts = 0x1000;
constexpr std::uint32_t known_flags = tiled | long_names | non_image | several_parts;
// OpenEXR reads a name of up to 255 bytes and its NUL, whatever the file's flags allow.
constexpr std::size_t longest_name = 256;
enum compression : unsigned char { none = 0, rle, zips, zip, piz, pxr24, b44, b44a, dwaa, dwab };

struct channel {
    std::string name;
    std::uint64_t bytes = 0;  // of a sample: 2 for a half, 4 for a float or an unsigned int
    std::uint64_t x_sampling = 1, y_sampling = 1;
};

// What a part's header says of its pixels: what it says as read, over what OpenEXR gives every
// header before it reads one (a data window of 64 × 64, deflate in blocks of lines, no channels).
struct part {
    std::int64_t min_x = 0, min_y = 0, max_x = 63, max_y = 63;
    std::vector<channel> channels;
    unsigned char coding = zip;
    bool tiles = false;  // whether its chunks are tiles: by the file's flags, or by its kind
    std::uint64_t tile_width = 0, tile_height = 0;
    unsigned level_mode = 0;  // one level, mipmaps, ripmaps
    bool round_up = false;
    std::string kind;                         // its "type" attribute; empty without one
    std::optional<std::int32_t> chunk_count;  // its "chunkCount" attribute
    // Every attribute's type by its name, those OpenEXR gives every header among them: an
    // attribute of one of these names and another type is refused.
    std::map<std::string, std::string> types{
        {"displayWindow", "box2i"}, {"dataWindow", "box2i"},        {"pixelAspectRatio", "float"},
        {"screenWindowCenter", "v2f"}, {"screenWindowWidth", "float"}, {"lineOrder", "lineOrder"},
        {"compression", "compression"}, {"channels", "chlist"}};

    std::uint64_t width() const { return std::uint64_t(max_x - min_x + 1); }
    std::uint64_t height() const { return std::uint64_t(max_y - min_y + 1); }
    bool deep() const { return kind == "deepscanline" || kind == "deeptile"; }
    bool of_known_kind() const {
        return kind.empty() || kind == "scanlineimage" || kind == "tiledimage" || deep();
    }
};

std::int32_t signed_32(const unsigned char* p) {
    return std::int32_t(little_endian_32(p));
}

// How a read of a header went: whole; refused by OpenEXR, which then reads nothing more; or past
// the file's end, which FreeImage's stream never tells OpenEXR (it goes on with what its buffers
// hold: for ever, or allocating what they say), as a clause.
struct reading {
    bool refused = false;
    std::string damage;
    bool whole() const { return !refused && damage.empty(); }
};

const reading refused{true, {}};
const std::string header_past_the_end = "its header runs past the end of the file";

// The bytes of a header, taken in the order OpenEXR reads them.
class exr_reader {
public:
    exr_reader(const unsigned char* data, std::size_t size, std::size_t at) : data_(data), size_(size), at_(at) {}

    std::size_t at() const { return at_; }
    std::size_t left() const { return size_ - at_; }

    // The next `count` bytes; null where the file ends first.
    const unsigned char* take(std::uint64_t count) {
        if (count > left())
            return nullptr;
        const unsigned char* taken = data_ + at_;
        at_ += std::size_t(count);
        return taken;
    }

    // A name, as OpenEXR reads one: its bytes up to a NUL (256 at the most with it: a longer one
    // is refused).
    reading name(std::string& name) {
        const void* nul = std::memchr(data_ + at_, 0, std::min(left(), longest_name));
        if (!nul)
            return left() < longest_name ? reading{false, header_past_the_end} : refused;
        const auto* end = static_cast<const unsigned char*>(nul);
        name.assign(reinterpret_cast<const char*>(data_ + at_), std::size_t(end - (data_ + at_)));
        at_ = std::size_t(end - data_) + 1;
        return {};
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_;
};

// The bytes OpenEXR reads of a value of a known type that reads as many whatever size it claims.
std::optional<std::size_t> bytes_of_type(const std::string& type) {
    static constexpr std::pair<const char*, std::size_t> sizes[] = {
        {"box2i", 16},  {"box2f", 16},  {"chromaticities", 32}, {"compression", 1}, {"deepImageState", 1},
        {"double", 8},  {"envmap", 1},  {"float", 4},           {"int", 4},         {"keycode", 28},
        {"lineOrder", 1}, {"m33f", 36}, {"m33d", 72},           {"m44f", 64},       {"m44d", 128},
        {"rational", 8}, {"tiledesc", 9}, {"timecode", 8},      {"v2i", 8},         {"v2f", 8},
        {"v2d", 16},    {"v3i", 12},    {"v3f", 12},            {"v3d", 24}};
    for (const auto& [name, bytes] : sizes)
        if (type == name)
            return bytes;
    return std::nullopt;
}

// A channel list, as OpenEXR reads it: up to an empty name, whatever size it claims. A channel
// named again takes the earlier one's place.
reading read_channels(exr_reader& in, std::vector<channel>& list, const reading& past_the_end) {
    for (;;) {
        channel c;
        if (const reading name = in.name(c.name); !name.whole())
            return name.refused ? name : past_the_end;
        if (c.name.empty())
            return {};
        const unsigned char* value = in.take(16);
        if (!value)
            return past_the_end;
        c.bytes = little_endian_32(value) == 1 ? 2 : 4;  // half; unsigned int and float take 4
        c.x_sampling = std::max<std::uint32_t>(1, little_endian_32(value + 8));
        c.y_sampling = std::max<std::uint32_t>(1, little_endian_32(value + 12));
        const auto same = std::find_if(list.begin(), list.end(), [&c](const channel& other) { return other.name == c.name; });
        if (same != list.end())
            *same = c;
        else
            list.push_back(c);
    }
}

void take_attribute(part& p, const std::string& name, const std::string& type, const unsigned char* value,
                    std::size_t size) {
    if (name == "dataWindow" && type == "box2i" && size >= 16) {
        p.min_x = signed_32(value);
        p.min_y = signed_32(value + 4);
        p.max_x = signed_32(value + 8);
        p.max_y = signed_32(value + 12);
    } else if (name == "compression" && type == "compression" && size >= 1) {
        p.coding = value[0];
    } else if (name == "tiles" && type == "tiledesc" && size >= 9) {
        p.tile_width = little_endian_32(value);
        p.tile_height = little_endian_32(value + 4);
        p.level_mode = value[8] & 0x0F;
        p.round_up = (value[8] >> 4) != 0;
    } else if (name == "type" && type == "string") {
        p.kind.assign(reinterpret_cast<const char*>(value), size);
    } else if (name == "chunkCount" && type == "int" && size >= 4) {
        p.chunk_count = signed_32(value);
    }
}

// The value of the attribute `name` of `type`, which claims `claimed` bytes, as OpenEXR reads it:
// a channel list up to its empty name, a type it knows by that type, anything else by its size. A
// preview's type is renamed before OpenEXR sees it (exr_preview_types): by its size too.
reading read_value(exr_reader& in, part& p, const std::string& name, const std::string& type, std::uint64_t claimed) {
    const reading past_the_end{false, "its attribute \"" + name + "\" runs past the end of the file"};
    const reading claims_more{false, "its attribute \"" + name + "\" claims " + std::to_string(claimed) +
                                         " bytes, more than the " + std::to_string(in.left()) + " left of the file"};
    if (type == "chlist")
        return read_channels(in, p.channels, past_the_end);
    if (const std::optional<std::size_t> bytes = bytes_of_type(type)) {
        const unsigned char* value = in.take(*bytes);
        if (!value)
            return past_the_end;
        take_attribute(p, name, type, value, *bytes);
        return {};
    }
    if (type == "idmanifest") {
        // Eight bytes of its size inflated, then all but four of those its size claims.
        if (claimed < 4)
            return refused;
        return in.take(claimed + 4) ? reading{} : claims_more;
    }
    if (type == "stringvector") {
        // Strings, each after its length, until they fill its size: one that would not is refused.
        for (std::int64_t read = 0; read < std::int64_t(claimed);) {
            const unsigned char* length = in.take(4);
            if (!length)
                return past_the_end;
            read += 4;
            const std::int32_t string = signed_32(length);
            if (string < 0 || string > std::int64_t(claimed) - read)
                return refused;
            if (!in.take(std::uint32_t(string)))
                return past_the_end;
            read += string;
        }
        return {};
    }
    // A string, a list of floats (whole ones), and any type OpenEXR does not know, a preview's
    // renamed one among them.
    const std::uint64_t bytes = type == "floatvector" ? claimed / 4 * 4 : claimed;
    const unsigned char* value = in.take(bytes);
    if (!value)
        return claims_more;
    take_attribute(p, name, type, value, std::size_t(bytes));
    return {};
}

// A header, as OpenEXR reads one: attributes up to an empty name. `read_nothing`: whether that
// came first; `previews`: where each preview's type starts, added to.
reading read_header(exr_reader& in, part& p, bool& read_nothing, std::vector<std::size_t>& previews) {
    read_nothing = true;
    for (;;) {
        std::string name;
        if (const reading read = in.name(name); !read.whole())
            return read;
        if (name.empty())
            return {};
        read_nothing = false;
        std::string type;
        const std::size_t type_at = in.at();
        if (const reading read = in.name(type); !read.whole())
            return read;
        if (type == "preview")
            previews.push_back(type_at);
        const unsigned char* claimed = in.take(4);
        if (!claimed)
            return {false, header_past_the_end};
        if (signed_32(claimed) < 0)
            return refused;
        const auto known = p.types.find(name);
        if (known != p.types.end() && known->second != type)
            return refused;
        p.types.emplace(name, type);
        if (const reading value = read_value(in, p, name, type, std::uint64_t(signed_32(claimed))); !value.whole())
            return value;
    }
}

// The headers of an OpenEXR file as OpenEXR reads them: one, or those of several parts, each
// ended by an empty name, up to one of no attributes.
struct headers {
    std::uint32_t flags = 0;
    std::vector<part> parts;
    std::size_t end = 0;
    reading outcome;
    std::vector<std::size_t> previews;  // where each preview's type starts
};

headers read_headers(const unsigned char* data, std::size_t size) {
    headers read;
    if (size < 4 || std::memcmp(data, "\x76\x2F\x31\x01", 4) != 0) {
        read.outcome = refused;
        return read;
    }
    if (size < 8) {
        read.outcome.damage = header_past_the_end;
        return read;
    }
    // Version 2 alone, with the flags OpenEXR knows; a file of several parts is not tiled.
    read.flags = little_endian_32(data + 4) & 0xFFFFFF00;
    if (data[4] != 2 || (read.flags & ~known_flags) != 0 || ((read.flags & tiled) && (read.flags & several_parts))) {
        read.outcome = refused;
        return read;
    }
    exr_reader in(data, size, 8);
    for (;;) {
        part p;
        bool read_nothing = true;
        read.outcome = read_header(in, p, read_nothing, read.previews);
        if (!read.outcome.whole() || ((read.flags & several_parts) && read_nothing))
            break;
        read.parts.push_back(std::move(p));
        if (!(read.flags & several_parts))
            break;
    }
    read.end = in.at();
    return read;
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

// The chunks whose offsets the table lists: scan-line blocks, or the tiles of every level; for a
// part of a kind OpenEXR does not know, as many as it says.
std::uint64_t chunk_count(const part& p) {
    if (!p.of_known_kind())
        return std::uint64_t(std::max(0, p.chunk_count.value_or(0)));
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

std::vector<std::size_t> exr_preview_types(const unsigned char* data, std::size_t size) {
    return read_headers(data, size).previews;
}

std::string exr_damage(const unsigned char* data, std::size_t size) {
    // Every header is read before any is judged.
    headers read = read_headers(data, size);
    if (!read.outcome.damage.empty())
        return read.outcome.damage;
    if (read.outcome.refused || read.parts.empty())
        return {};
    const std::uint32_t flags = read.flags;
    std::vector<part>& parts = read.parts;
    // Each part's kind: a single part's by the file's flags; a part of several by its type, one
    // OpenEXR does not know by the chunks it says it has (refused without them).
    for (part& p : parts) {
        if (!(flags & several_parts)) {
            if ((flags & non_image) && p.kind != "deepscanline" && p.kind != "scanlineimage")
                return {};
            p.tiles = (flags & tiled) && !(flags & non_image);
            if (!(flags & non_image))
                p.kind.clear();
        } else {
            if (p.kind.empty())
                return {};
            p.tiles = p.kind == "tiledimage" || p.kind == "deeptile";
        }
        if (!p.of_known_kind()) {
            if (!p.chunk_count)
                return {};
            if (*p.chunk_count < 0)
                return "its table of chunks claims " + std::to_string(*p.chunk_count) + " of them";
        } else if (p.channels.empty() || p.max_x < p.min_x || p.max_y < p.min_y) {
            return {};  // refused by OpenEXR
        }
    }
    // Every part's table of offsets follows the headers; FreeImage decodes the first part.
    const std::size_t at = read.end;
    std::uint64_t tables = 0;
    for (const part& p : parts)
        tables = saturated_sum(tables, saturated_product(chunk_count(p), 8));
    if (tables > size - at)
        return "its table of chunks claims " + std::to_string(tables) + " bytes, more than the " +
               std::to_string(size - at) + " left of the file";
    const part& first = parts.front();
    if (!first.of_known_kind())
        return {};  // refused by FreeImage
    const std::uint64_t data_bytes = size - at - tables;
    const std::uint64_t width = first.width(), height = first.height();
    if (first.coding == none && !first.tiles && !first.deep()) {
        // Each line of each channel, after each chunk's line number and size.
        std::uint64_t line_bytes = 8;
        for (const channel& c : first.channels)
            line_bytes += (width + c.x_sampling - 1) / c.x_sampling * c.bytes / c.y_sampling;
        if (height > data_bytes / line_bytes)
            return pixels_beyond_data(data_bytes, width, height);
        return {};
    }
    if (first.coding == none && first.tiles && !first.deep()) {
        // Stored tiles hold the whole picture's samples at least (its first level; tiles at its
        // edges hold what lies within it): OpenEXR read tiles that a file of fewer bytes can't hold
        // from wherever its table pointed, and crashed on them.
        std::uint64_t row_bytes = 0;
        for (const channel& c : first.channels)
            row_bytes = saturated_sum(row_bytes, saturated_product(width, c.bytes));
        if (row_bytes > 0 && height > data_bytes / row_bytes)
            return pixels_beyond_data(data_bytes, width, height);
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
