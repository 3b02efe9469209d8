#include <qv/image/formats/jpeg2000_structure.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/image_file_sections.h>
#include <qv/image/formats/kind_not_supported.h>

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace qv {

namespace {

constexpr unsigned char jp2_signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint64_t largest_tile_count = 65535;  // as OpenJPEG refuses more
// What OpenJPEG keeps of each tile's parameters (opj_tcp_t) and of each of its components'
// (opj_tccp_t), and of a code block (its record, its segments' and its tag trees' share).
constexpr std::uint64_t tile_bytes = 5000;
constexpr std::uint64_t tile_component_bytes = 1100;
constexpr std::uint64_t code_block_bytes = 136;
// OpenJPEG's samples at 32 bits: the picture's (a picture of one tile is decoded into them, the
// tiles of others one at a time, each then copied in).
constexpr std::uint64_t bytes_per_sample = 4;

std::string beyond_end(const std::string& what, std::uint64_t claimed, std::uint64_t left) {
    return "its " + what + " claims " + std::to_string(claimed) + " bytes, more than the " + std::to_string(left) +
           " left of the file";
}

std::string marker_name(unsigned marker) {
    char name[8];
    std::snprintf(name, sizeof name, "0x%04X", marker);
    return name;
}

std::uint64_t ceiling_division(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

struct box_found {
    std::size_t at = 0, end = 0;  // of its contents
};

// The boxes in [at, end), each within them; `visit` gets each box's type and contents.
template <typename Visit>
std::string walk_boxes(const unsigned char* data, std::size_t at, std::size_t end, Visit visit) {
    while (end - at >= 8) {
        std::uint64_t length = big_endian_32(data + at);
        std::size_t head = 8;
        if (length == 1) {
            if (end - at < 16)
                return beyond_end("box", 16, end - at);
            length = std::uint64_t(big_endian_32(data + at + 8)) << 32 | big_endian_32(data + at + 12);
            head = 16;
        } else if (length == 0) {
            length = end - at;  // to the end
        }
        const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        if (length < head || length > end - at)
            return beyond_end(type + " box", length, end - at);
        visit(type, box_found{at + head, at + std::size_t(length)});
        at += std::size_t(length);
    }
    return {};
}

struct codestream_measure {
    std::uint64_t width = 0, height = 0;
    std::uint64_t samples = 0;        // of every component
    std::uint64_t largest_component = 0;
    std::uint64_t components = 0;
    std::uint64_t tiles = 0;
    bool deep = false;                // more than 8 bits a sample
    std::uint64_t least_code_block = 64 * 64;
    std::uint64_t data_bytes = 0;     // of its tile-parts
    std::vector<unsigned> precisions;  // of each component, in bits
    bool sampled_alike = true;         // every component at one sampling
};

// The code blocks of a COD's or COC's coding style (from its style byte): their size, and each
// resolution's precincts', which may make them smaller.
void take_coding_style(const unsigned char* style, std::size_t size, bool precincts, codestream_measure& m) {
    if (size < 3)
        return;
    const unsigned levels = style[0];
    const unsigned block_x = (style[1] & 0x0F) + 2u, block_y = (style[2] & 0x0F) + 2u;
    unsigned least_x = block_x, least_y = block_y;
    if (precincts && size >= 5 + std::size_t(levels) + 1)
        for (unsigned r = 0; r <= levels; ++r) {
            const unsigned p = style[5 + r];
            const unsigned cut = r > 0 ? 1 : 0;
            least_x = std::min(least_x, (p & 0x0F) > cut ? (p & 0x0F) - cut : 0u);
            least_y = std::min(least_y, (p >> 4) > cut ? (p >> 4) - cut : 0u);
        }
    m.least_code_block = std::min<std::uint64_t>(m.least_code_block, std::uint64_t(1) << (least_x + least_y));
}

// A marker segment of a header (its contents after the length): COD and COC taken.
void take_marker(const unsigned char* segment, std::size_t length, unsigned marker, codestream_measure& m) {
    if (marker == 0xFF52 && length >= 5) {  // COD: Scod, progression, layers, MCT, then the style
        take_coding_style(segment + 5, length - 5, segment[0] & 1, m);
    } else if (marker == 0xFF53) {  // COC: the component's number, Scoc, then the style
        const std::size_t index = m.components < 257 ? 1 : 2;
        if (length > index + 1)
            take_coding_style(segment + index + 1, length - index - 1, segment[index] & 1, m);
    }
}

// The codestream in [at, end): why it claims more than it holds, or what it costs in `m`; nothing
// in `m` where OpenJPEG refuses its size.
std::string measure_codestream(const unsigned char* data, std::size_t at, std::size_t end, std::optional<codestream_measure>& m) {
    if (end - at < 4 + 38 || big_endian_16(data + at) != 0xFF4F || big_endian_16(data + at + 2) != 0xFF51)
        return {};
    const unsigned char* siz = data + at + 4;
    const std::uint64_t length = big_endian_16(siz);
    if (length > end - at - 4)
        return beyond_end("SIZ marker segment", length, end - at - 4);
    const std::uint64_t x1 = big_endian_32(siz + 4), y1 = big_endian_32(siz + 8), x0 = big_endian_32(siz + 12),
                        y0 = big_endian_32(siz + 16), tile_w = big_endian_32(siz + 20), tile_h = big_endian_32(siz + 24),
                        tile_x0 = big_endian_32(siz + 28), tile_y0 = big_endian_32(siz + 32);
    const std::uint64_t components = big_endian_16(siz + 36);
    // As OpenJPEG checks the size before it allocates anything.
    if (length < 38 || (length - 38) % 3 != 0 || components != (length - 38) / 3 || components > 16384 || x0 >= x1 || y0 >= y1 || tile_w == 0 || tile_h == 0 || tile_x0 > x0 || tile_y0 > y0 ||
        tile_x0 + tile_w <= x0 || tile_y0 + tile_h <= y0)
        return {};
    codestream_measure found;
    found.width = x1 - x0;
    found.height = y1 - y0;
    found.components = components;
    found.tiles = ceiling_division(x1 - tile_x0, tile_w) * ceiling_division(y1 - tile_y0, tile_h);
    if (found.tiles > largest_tile_count)
        return {};
    for (std::uint64_t c = 0; c < components; ++c) {
        const unsigned char* comp = siz + 38 + 3 * c;
        const unsigned dx = comp[1], dy = comp[2];
        if (dx == 0 || dy == 0 || (comp[0] & 0x7F) + 1u > 31)
            return {};
        const unsigned char* first = siz + 38;
        found.sampled_alike = found.sampled_alike && dx == first[1] && dy == first[2];
        found.precisions.push_back((comp[0] & 0x7Fu) + 1);
        found.deep = found.deep || found.precisions.back() > 8;
        const std::uint64_t samples =
            saturated_product(ceiling_division(x1, dx) - ceiling_division(x0, dx), ceiling_division(y1, dy) - ceiling_division(y0, dy));
        found.samples = saturated_sum(found.samples, samples);
        found.largest_component = std::max(found.largest_component, samples);
    }
    // The marker segments of the main header and of every tile-part's, and the tile-parts.
    at += 4 + std::size_t(length);
    std::size_t tile_parts = 0;
    bool in_tile_part = false;
    std::size_t tile_part_end = 0;
    while (end - at >= 2) {
        const unsigned marker = big_endian_16(data + at);
        if (marker == 0xFFD9 || marker >> 8 != 0xFF)  // its end, or bytes OpenJPEG refuses
            break;
        if (marker == 0xFF93 && in_tile_part) {  // its data starts: on to the next tile-part
            at = std::max(tile_part_end, at + 2);
            in_tile_part = false;
            continue;
        }
        if (end - at < 4)
            return beyond_end("marker segment", 2, end - at - 2);
        const std::uint64_t segment = big_endian_16(data + at + 2);
        if (segment < 2 || segment > end - at - 2)
            return beyond_end(marker_name(marker) + " marker segment", segment, end - at - 2);
        if (marker == 0xFF90 && segment >= 10) {  // start of tile-part: its whole length
            const std::uint64_t part = big_endian_32(data + at + 6);
            const std::uint64_t left = end - at;
            if (part > left)
                return beyond_end("tile-part", part, left);
            if (tile_parts == 0)
                tile_parts = at;
            tile_part_end = part == 0 ? end : std::max(at + std::size_t(part), at + 2 + std::size_t(segment));
            in_tile_part = true;
        } else {
            take_marker(data + at + 4, std::size_t(segment - 2), marker, found);
        }
        at += 2 + std::size_t(segment);
    }
    found.data_bytes = tile_parts ? end - tile_parts : 0;
    m = found;
    return {};
}

// What OpenJPEG holds to decode `samples` of `components` components in `tiles` tiles, code blocks
// of `least_code_block` samples at the least.
std::uint64_t openjpeg_bytes(std::uint64_t samples, std::uint64_t components, std::uint64_t tiles,
                             std::uint64_t least_code_block) {
    const std::uint64_t code_blocks = saturated_product(ceiling_division(samples, least_code_block), code_block_bytes);
    return saturated_sum(saturated_sum(saturated_product(samples, bytes_per_sample), code_blocks),
                         tiles * (tile_bytes + components * tile_component_bytes));
}

// The reader's bitmap of `pixels` (up to four samples of 8 or 16 bits), beside OpenJPEG's
// samples while it is filled and beside the bitmap it is laid out into (32 bits, or 64 first).
std::uint64_t decode_bytes(std::uint64_t pixels, std::uint64_t components, bool deep, std::uint64_t openjpeg) {
    const std::uint64_t bitmap = saturated_product(pixels, std::min<std::uint64_t>(components, 4) * (deep ? 2 : 1));
    return saturated_sum(bitmap, std::max(openjpeg, saturated_product(pixels, deep ? 8 + 4 : 4)));
}

// Why decoding what `m` measured, with a component for each of `palette_columns`, costs more than
// a photograph's decode; empty when it does not.
std::string cost_of(const codestream_measure& m, std::uint64_t palette_columns) {
    const std::uint64_t samples = saturated_sum(m.samples, saturated_product(palette_columns, m.largest_component));
    const std::uint64_t pixels = saturated_product(m.width, m.height);
    const std::uint64_t bytes =
        decode_bytes(pixels, m.components, m.deep, openjpeg_bytes(samples, m.components, m.tiles, m.least_code_block));
    // A camera's picture: four components of 16 bits in one tile, in code blocks of 64 × 64.
    const std::uint64_t camera_pixel_bytes =
        decode_bytes(largest_camera_pixels, 4, true, openjpeg_bytes(4 * largest_camera_pixels, 4, 1, 64 * 64)) /
        largest_camera_pixels;
    return cost_beyond_photographs({pixels, bytes, camera_pixel_bytes}, m.width, m.height, m.data_bytes);
}

// What a JP2 file holds as OpenJPEG reads it: its boxes, the header's too, and the first
// codestream box; why they claim more than the file holds.
struct jp2_contents {
    std::string damage;
    std::optional<box_found> codestream;
    std::vector<unsigned> palette_precisions;  // of a palette box's columns
};

jp2_contents read_jp2(const unsigned char* data, std::size_t size) {
    jp2_contents jp2;
    std::string inner;
    jp2.damage = walk_boxes(data, 0, size, [&](const std::string& type, const box_found& box) {
        if (type == "jp2c" && !jp2.codestream) {
            jp2.codestream = box;
        } else if (type == "jp2h" && inner.empty()) {
            inner = walk_boxes(data, box.at, box.end, [&](const std::string& header_type, const box_found& header_box) {
                // Its entries (2 bytes), its columns, then each column's depth less one (and its sign).
                if (header_type == "pclr" && header_box.end - header_box.at >= 3) {
                    const std::size_t columns = data[header_box.at + 2];
                    jp2.palette_precisions.clear();
                    for (std::size_t c = 0; c < columns && header_box.at + 3 + c < header_box.end; ++c)
                        jp2.palette_precisions.push_back((data[header_box.at + 3 + c] & 0x7Fu) + 1);
                    jp2.palette_precisions.resize(columns, 8);
                }
            });
        }
    });
    if (jp2.damage.empty())
        jp2.damage = inner;
    return jp2;
}

bool is_jp2(const unsigned char* data, std::size_t size) {
    return size >= sizeof jp2_signature && std::memcmp(data, jp2_signature, sizeof jp2_signature) == 0;
}

}  // namespace

std::string jpeg2000_damage(const unsigned char* data, std::size_t size) {
    std::optional<codestream_measure> measure;
    std::uint64_t palette_columns = 0;
    if (is_jp2(data, size)) {
        const jp2_contents jp2 = read_jp2(data, size);
        if (!jp2.damage.empty())
            return jp2.damage;
        if (!jp2.codestream)
            return {};
        palette_columns = jp2.palette_precisions.size();
        if (std::string damage = measure_codestream(data, jp2.codestream->at, jp2.codestream->end, measure); !damage.empty())
            return damage;
    } else if (std::string damage = measure_codestream(data, 0, size, measure); !damage.empty()) {
        return damage;
    }
    return measure ? cost_of(*measure, palette_columns) : std::string();
}

namespace {

// The components OpenJPEG decodes from the J2K or JP2 file: their precisions (a JP2 palette's
// columns' where the file has a palette) and whether they are sampled alike. None where the
// bytes hold no codestream whose size OpenJPEG takes.
std::optional<codestream_measure> decoded_components(const unsigned char* data, std::size_t size) {
    std::optional<codestream_measure> measure;
    if (!is_jp2(data, size)) {
        measure_codestream(data, 0, size, measure);
        return measure;
    }
    const jp2_contents jp2 = read_jp2(data, size);
    if (!jp2.damage.empty() || !jp2.codestream)
        return std::nullopt;
    measure_codestream(data, jp2.codestream->at, jp2.codestream->end, measure);
    if (measure && !jp2.palette_precisions.empty()) {
        measure->precisions = jp2.palette_precisions;
        measure->sampled_alike = true;  // the palette's columns are of its one component
    }
    return measure;
}

}  // namespace

std::vector<unsigned> jpeg2000_precisions(const unsigned char* data, std::size_t size) {
    const std::optional<codestream_measure> measure = decoded_components(data, size);
    return measure ? measure->precisions : std::vector<unsigned>();
}

std::string jpeg2000_kind_not_supported(const unsigned char* data, std::size_t size) {
    const std::optional<codestream_measure> measure = decoded_components(data, size);
    if (!measure || measure->precisions.empty())
        return {};
    const std::vector<unsigned>& precisions = measure->precisions;
    const bool alike = measure->sampled_alike && std::all_of(precisions.begin(), precisions.end(),
                                                             [&](unsigned p) { return p == precisions.front(); });
    // The reader takes one, three or four components of one precision and size; of any other
    // picture it loads the first component alone.
    if (precisions.size() == 2 && alike)
        return not_supported_clause("a JPEG 2000 picture of grey with alpha");
    if (precisions.size() != 1 && precisions.size() != 3 && precisions.size() != 4)
        return not_supported_clause("a JPEG 2000 picture of " + std::to_string(precisions.size()) + " components");
    if (!alike)
        return not_supported_clause("a JPEG 2000 picture whose components differ in precision or size");
    return {};
}

}  // namespace qv
