#include <qv/image/formats/psd_structure.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>
#include <qv/image/formats/kind_not_supported.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace qv {

namespace {

constexpr std::size_t header_size = 26;
enum colour_mode : std::uint16_t { bitmap = 0, greyscale = 1, indexed = 2, rgb = 3, cmyk = 4, multichannel = 7, duotone = 8, lab = 9 };
enum compression : std::uint16_t { raw = 0, packbits = 1 };
// A PackBits run of two bytes repeats one 128 times.
constexpr std::uint64_t packbits_greatest_ratio = 64;

std::string section_beyond_end(const char* section, std::uint64_t claimed, std::uint64_t left) {
    return "its " + std::string(section) + " claims " + std::to_string(claimed) + " bytes, more than the " +
           std::to_string(left) + " left of the file";
}

// The channels the reader fills, of `channels` in `mode`: 0 where it refuses the mode.
std::uint64_t channels_read(std::uint16_t mode, std::uint64_t channels) {
    if (mode == multichannel && channels < 3)
        mode = greyscale;
    switch (mode) {
    case bitmap:
    case duotone:
    case indexed:
    case greyscale: return std::min<std::uint64_t>(channels, 1);
    case rgb:
    case lab:
    case cmyk:
    case multichannel: return channels >= 3 ? std::min<std::uint64_t>(channels, 4) : 0;
    default: return 0;
    }
}

// Visits the image resources of the section [from, to) as the reader walks them, each with its id,
// its data and their size; whether every one lies within the section (the walk stops at the first
// that does not).
bool walk_resources(const unsigned char* data, std::size_t from, std::size_t to,
                    const std::function<void(std::uint16_t id, const unsigned char* data, std::size_t size)>& visit) {
    std::size_t at = from;
    while (at < to) {
        if (to - at < 7)
            return false;
        const std::size_t name_length = data[at + 6];
        std::size_t size_at = at + 7 + name_length + (name_length % 2 == 0 ? 1 : 0);
        if (size_at + 4 > to)
            return false;
        const std::uint64_t size = big_endian_32(data + size_at);
        const std::uint64_t padded = size + size % 2;
        if (padded > to - size_at - 4)
            return false;
        visit(big_endian_16(data + at + 4), data + size_at + 4, std::size_t(size));
        at = size_at + 4 + std::size_t(padded);
    }
    return true;
}

bool resources_within(const unsigned char* data, std::size_t from, std::size_t to) {
    return walk_resources(data, from, to, [](std::uint16_t, const unsigned char*, std::size_t) {});
}

// How a PackBits row of `size` bytes at `row` leads the reader past its row: its runs decode to
// more than the `line` bytes of a row (it writes on past its row's buffer, with a length that has
// turned negative), or a run reaches beyond the row's bytes (it reads on past them, with a count of
// bytes left that has wrapped).
enum class row_overrun { none, beyond_line, beyond_data };

row_overrun packbits_row_overrun(const unsigned char* row, std::uint64_t size, std::uint64_t line) {
    std::uint64_t at = 0, decoded = 0;
    while (at < size) {
        const unsigned char header = row[at++];
        std::uint64_t data = 0;
        if (header < 128) {  // a literal run of header + 1 bytes
            data = header + 1;
            decoded += data;
        } else if (header > 128) {  // one byte, repeated 257 - header times
            data = 1;
            decoded += 257 - header;
        }
        if (data > size - at)
            return row_overrun::beyond_data;
        if (decoded > line)
            return row_overrun::beyond_line;
        at += data;
    }
    return row_overrun::none;
}

}  // namespace

std::string psd_kind_not_supported(const unsigned char* data, std::size_t size) {
    if (size < header_size || big_endian_32(data) != 0x38425053)
        return {};
    const std::uint16_t version = big_endian_16(data + 4);
    if ((version != 1 && version != 2) || big_endian_16(data + 24) != cmyk || big_endian_16(data + 12) < 5)
        return {};
    // A layer count below 0 says the first channel past the colours is the merged picture's
    // transparency; the reader takes four channels of CMYK and leaves it out.
    std::size_t at = header_size;
    for (int section = 0; section < 2; ++section) {
        if (size - at < 4)
            return {};
        at += 4 + std::size_t(big_endian_32(data + at));
        if (at > size)
            return {};
    }
    const std::size_t length_bytes = version == 2 ? 8 : 4;
    if (size - at < 2 * length_bytes + 2)
        return {};
    const auto layer_count = std::int16_t(big_endian_16(data + at + 2 * length_bytes));
    if (big_endian_32(data + at + length_bytes - 4) == 0 || big_endian_32(data + at + 2 * length_bytes - 4) == 0 || layer_count >= 0)
        return {};
    return not_supported_clause("a Photoshop document in CMYK with transparency");
}

psd_indexed_colours psd_indexed_colours_put_right(const unsigned char* data, std::size_t size) {
    constexpr std::size_t colours = 256, table_bytes = 3 * colours, mode_at = 24;
    constexpr std::uint16_t transparency_index = 1047;
    if (size < header_size + 4 || big_endian_32(data) != 0x38425053)
        return {};
    const std::uint16_t version = big_endian_16(data + 4);
    if ((version != 1 && version != 2) || big_endian_16(data + mode_at) != indexed || big_endian_16(data + 22) != 8 ||
        big_endian_32(data + header_size) != table_bytes)
        return {};
    const std::size_t table = header_size + 4, resources = table + table_bytes;
    if (size - table < table_bytes + 4)
        return {};
    psd_indexed_colours put_right;
    put_right.patches = {{mode_at, {0, static_cast<unsigned char>(greyscale)}}};
    for (std::size_t i = 0; i < colours; ++i)
        put_right.palette.push_back({data[table + i], data[table + colours + i], data[table + 2 * colours + i]});
    const std::size_t resources_end =
        resources + 4 + std::min<std::size_t>(big_endian_32(data + resources), size - resources - 4);
    walk_resources(data, resources + 4, resources_end,
                   [&put_right](std::uint16_t id, const unsigned char* resource, std::size_t bytes) {
                       if (id == transparency_index && bytes >= 2 && big_endian_16(resource) < colours)
                           put_right.transparent_index = big_endian_16(resource);
                   });
    return put_right;
}

std::string psd_damage(const unsigned char* data, std::size_t size) {
    if (size < 4 || big_endian_32(data) != 0x38425053)  // "8BPS"
        return {};
    // The reader reads on where the file ends inside its header or a section's length, and
    // allocates what it makes of the bytes there are.
    if (size < header_size)
        return section_beyond_end("header", header_size, size);
    const std::uint16_t version = big_endian_16(data + 4);
    const std::uint64_t channels = big_endian_16(data + 12);
    const std::uint64_t height = big_endian_32(data + 14);
    const std::uint64_t width = big_endian_32(data + 18);
    const std::uint16_t depth = big_endian_16(data + 22);
    const std::uint16_t mode = big_endian_16(data + 24);
    if (version != 1 && version != 2)
        return {};
    // The reader refuses a PSD's side beyond 30000 only where it is positive as a signed number;
    // a side of 2^31 or more it reads on, and allocates what the sections after claim.
    const std::uint64_t longest_side = version == 1 ? 30000 : 300000;
    if (width > longest_side || height > longest_side)
        return "its " + std::to_string(width) + " × " + std::to_string(height) + " pixels are more than a " +
               (version == 1 ? "PSD" : "PSB") + " holds (" + std::to_string(longest_side) + " a side)";

    // Colour mode data, image resources, layers and masks: each a length, then as many bytes.
    const struct {
        const char* name;
        bool long_length;  // of 8 bytes in a PSB
        bool resources;
    } sections[] = {{"colour mode data", false, false}, {"image resource section", false, true}, {"layer section", true, false}};
    std::size_t at = header_size;
    for (const auto& section : sections) {
        const bool long_length = version == 2 && section.long_length;
        const std::size_t length_size = long_length ? 8 : 4;
        if (size - at < length_size)
            return section_beyond_end(section.name, length_size, size - at);
        const std::uint64_t length = long_length ? std::uint64_t(big_endian_32(data + at)) << 32 | big_endian_32(data + at + 4)
                                                 : big_endian_32(data + at);
        at += length_size;
        if (length > size - at)
            return section_beyond_end(section.name, length, size - at);
        if (section.resources && !resources_within(data, at, at + std::size_t(length)))
            return "its image resources reach beyond their section";
        at += std::size_t(length);
    }
    if (size - at < 2)
        return {};
    const std::uint16_t coding = big_endian_16(data + at);
    at += 2;
    const std::uint64_t filled = channels_read(mode, channels);
    if ((coding != raw && coding != packbits) || filled == 0 || (coding == packbits && depth > 16))
        return {};  // refused by the reader before it allocates, or no rows read
    // The reader does not refuse a depth: it allocates a bitmap of the depth times the channels
    // in bits a pixel, which FreeImage takes for 8 where it has no bitmap of that size, and then
    // writes rows of the depth into it.
    const bool depth_allocated = depth == 8 || depth == 16 || depth == 32 || (depth == 1 && filled == 1);
    if (!depth_allocated)
        return "its depth of " + std::to_string(depth) + " bits a channel, in " + std::to_string(filled) +
               " channels, is none its decoder reads";
    const std::uint64_t line_bytes = depth == 1 ? (width + 7) / 8 : width * (depth / 8);
    const std::uint64_t pixel_bytes = saturated_product(filled * height, line_bytes);
    const std::uint64_t left = size - at;
    if (coding == raw)
        return pixel_bytes > left ? pixels_beyond_data(left, width, height) : std::string();

    // The rows' sizes, of every channel: 2 bytes each in a PSD, 4 in a PSB.
    const std::uint64_t count_size = version == 1 ? 2 : 4;
    const std::uint64_t rows = channels * height;
    if (rows > left / count_size)
        return section_beyond_end("list of row sizes", rows * count_size, left);
    const unsigned char* counts = data + at;
    const std::uint64_t rows_data = left - rows * count_size;
    std::uint64_t coded = 0;
    for (std::uint64_t row = 0; row < filled * height; ++row)
        coded += count_size == 2 ? big_endian_16(counts + 2 * row) : big_endian_32(counts + 4 * row);
    if (coded > rows_data)
        return "its rows claim " + std::to_string(coded) + " bytes, more than the " + std::to_string(rows_data) +
               " left of the file";
    if (pixel_bytes / packbits_greatest_ratio > coded)
        return pixels_beyond_data(coded, width, height);
    const unsigned char* row = counts + rows * count_size;
    for (std::uint64_t r = 0; r < filled * height; ++r) {
        const std::uint64_t row_size = count_size == 2 ? big_endian_16(counts + 2 * r) : big_endian_32(counts + 4 * r);
        const row_overrun overrun = packbits_row_overrun(row, row_size, line_bytes);
        if (overrun != row_overrun::none)
            return "its row " + std::to_string(r + 1) + " of " + std::to_string(filled * height) +
                   (overrun == row_overrun::beyond_line ? " decodes to more than its " + std::to_string(line_bytes)
                                                        : " reaches beyond its " + std::to_string(row_size)) +
                   " bytes";
        row += row_size;
    }
    return {};
}

}  // namespace qv
