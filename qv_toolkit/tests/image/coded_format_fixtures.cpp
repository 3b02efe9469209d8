/*
 * Builds image files byte by byte for tests. Small writers append text and little- or big-endian
 * integers to a growing byte vector, and each public maker appends a format's header, tables and
 * data in the order that format lays them out. The OpenEXR makers share one header writer.
 * exr_with_attribute_added parses and rewrites such a file, so it needs an uncompressed file whose
 * offset table has one entry a line. PNG-family chunks take their CRC from zlib's crc32, and
 * ZIP-coded OpenEXR data is deflated with compress2.
 */
#include "coded_format_fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fixtures {

namespace {

void put_text(bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

void put_little_32(bytes& out, std::uint32_t value) {
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_little_64(bytes& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// Only the low 16 bits are written, high byte first; put_big_32 writes its high half, then its low
// half, through this.
void put_big_16(bytes& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void put_big_32(bytes& out, std::uint32_t value) {
    put_big_16(out, value >> 16);
    put_big_16(out, value & 0xFFFF);
}

// Copies the float's bits instead of converting its value, so 1.0f goes out as its bit pattern,
// low byte first.
void put_float(bytes& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    put_little_32(out, bits);
}

// An OpenEXR attribute: its name, its type, the size of its value, the value.
void put_attribute(bytes& out, const std::string& name, const std::string& type, const bytes& value) {
    // The size claimed here is the value's own, so these attributes agree with their bytes;
    // exr_attribute lets a caller claim another.
    const bytes attribute = exr_attribute(name, type, std::uint32_t(value.size()), value);
    out.insert(out.end(), attribute.begin(), attribute.end());
}

// The window's inclusive corners from the origin: 100 × 50 gives 0, 0, 99, 49.
bytes box2i(std::uint32_t width, std::uint32_t height) {
    bytes box;
    for (std::uint32_t v : {0u, 0u, width - 1, height - 1})
        put_little_32(box, v);
    return box;
}

void append(bytes& out, const bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

bytes radiance_claiming_pixels(std::uint32_t width, std::uint32_t height) {
    bytes out;
    // The resolution line gives the height first (-Y), then the width (+X); only width × 4 bytes
    // follow, one row's worth, whatever height is declared.
    put_text(out, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n");
    out.resize(out.size() + std::size_t(width) * 4, 0x80);
    return out;
}

bytes radiance_of_runs(std::uint32_t width, std::uint32_t height) {
    bytes out;
    put_text(out, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n");
    const unsigned char channels[4] = {0x80, 0x40, 0x20, 0x81};  // red, green, blue, exponent
    for (std::uint32_t row = 0; row < height; ++row) {
        // Each row opens with 2, 2 and the width in two bytes, high first, which is why the width
        // must fit in 15 bits.
        append(out, {2, 2, static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width)});
        for (unsigned char value : channels)
            for (std::uint32_t left = width; left > 0;) {
                const std::uint32_t run = std::min<std::uint32_t>(left, 127);
                append(out, {static_cast<unsigned char>(128 + run), value});
                left -= run;
            }
    }
    return out;
}

bytes pfm_claiming_pixels(std::uint32_t width, std::uint32_t height) {
    bytes out;
    // One row of width × 12 zero bytes follows (three 4-byte floats a pixel), whatever the height;
    // the negative scale marks the samples as little-endian.
    put_text(out, "PF\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1.0\n");
    out.resize(out.size() + std::size_t(width) * 12, 0);
    return out;
}

namespace {

// The header of a scan-line OpenEXR file of `width` × `height` pixels in B, G and R halves,
// coded as `compression`.
bytes exr_rgb_half_header(std::uint32_t width, std::uint32_t height, unsigned char compression) {
    bytes out = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    bytes channels;
    // Channels are listed in name order, each with its name and a zero, then four 4-byte fields; a
    // lone zero ends the list.
    for (const char* name : {"B", "G", "R"}) {
        put_text(channels, name);
        channels.push_back(0);
        put_little_32(channels, 1);  // half
        put_little_32(channels, 0);  // linear, then reserved
        put_little_32(channels, 1);  // sampling
        put_little_32(channels, 1);
    }
    channels.push_back(0);
    put_attribute(out, "channels", "chlist", channels);
    put_attribute(out, "compression", "compression", {compression});
    put_attribute(out, "dataWindow", "box2i", box2i(width, height));
    put_attribute(out, "displayWindow", "box2i", box2i(width, height));
    put_attribute(out, "lineOrder", "lineOrder", {0});
    bytes one;
    put_float(one, 1);
    put_attribute(out, "pixelAspectRatio", "float", one);
    put_attribute(out, "screenWindowCenter", "v2f", bytes(8, 0));
    put_attribute(out, "screenWindowWidth", "float", one);
    // A zero byte after the last attribute ends the header; the line offset table comes next.
    out.push_back(0);
    return out;
}

}  // namespace

bytes exr_claiming_pixels(std::uint32_t width, std::uint32_t height, std::uint32_t lines_held) {
    bytes out = exr_rgb_half_header(width, height, 0);
    // 100 pixels give 8 + 100 × 3 × 2 = 608 bytes a line.
    const std::uint64_t line_bytes = 8 + std::uint64_t(width) * 3 * 2;  // its number and size, then B, G, R
    // The first line's chunk starts after the offset table, which takes 8 bytes for each of the
    // height lines.
    const std::uint64_t lines_at = out.size() + std::uint64_t(height) * 8;
    const std::uint64_t end = lines_at + lines_held * line_bytes;
    for (std::uint32_t line = 0; line < height; ++line)
        put_little_64(out, line < lines_held ? lines_at + line * line_bytes : end);
    for (std::uint32_t line = 0; line < lines_held; ++line) {
        put_little_32(out, line);
        // The size counts only the pixel data, not the 8 bytes of line number and size.
        put_little_32(out, std::uint32_t(line_bytes - 8));
        out.resize(out.size() + std::size_t(line_bytes - 8), 0x38);  // halves of 0.5 and so
    }
    return out;
}

bytes flat_exr_zip(std::uint32_t width, std::uint32_t height, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    constexpr std::uint32_t lines_a_chunk = 16;
    constexpr unsigned char zip = 3;
    bytes out = exr_rgb_half_header(width, height, zip);
    // A chunk of `lines` lines, each its B, G and R halves in turn, as OpenEXR's ZIP codes it: the
    // bytes split into those at even and at odd places, each byte then the difference to the one
    // before (plus 128), deflated.
    const auto chunk_of = [&](std::uint32_t lines) {
        bytes plain;
        for (std::uint32_t line = 0; line < lines; ++line)
            for (std::uint16_t half : {blue, green, red})
                for (std::uint32_t x = 0; x < width; ++x)
                    plain.insert(plain.end(), {static_cast<unsigned char>(half & 0xFF), static_cast<unsigned char>(half >> 8)});
        bytes split(plain.size());
        // Bytes at even places fill the first half, rounded up: 5 bytes put places 0, 2, 4 at 0 to
        // 2, and 1, 3 at 3 and 4.
        const std::size_t odd_at = (plain.size() + 1) / 2;
        for (std::size_t i = 0; i < plain.size(); ++i)
            split[i % 2 == 0 ? i / 2 : odd_at + i / 2] = plain[i];
        // Walks backward so each difference takes the byte before it as it was, not one already
        // replaced; byte 0 stays as it is.
        for (std::size_t i = split.size() - 1; i > 0; --i)
            split[i] = static_cast<unsigned char>(int(split[i]) - int(split[i - 1]) + 128);
        // compressBound leaves room enough for any input; the buffer is then cut to the size
        // compress2 reports.
        uLongf size = compressBound(uLong(split.size()));
        bytes deflated(size);
        compress2(deflated.data(), &size, split.data(), uLong(split.size()), Z_BEST_COMPRESSION);
        deflated.resize(size);
        return deflated;
    };
    // Rounds up: 40 lines give 3 chunks, the last of 40 - 32 = 8 lines. Every full chunk holds the
    // same bytes, so one is deflated and reused.
    const std::uint32_t chunks = (height + lines_a_chunk - 1) / lines_a_chunk;
    const bytes whole = chunk_of(lines_a_chunk);
    const bytes last = chunk_of(height - (chunks - 1) * lines_a_chunk);
    // Each offset moves past the chunk before it: its 8 bytes of first line and size, then its
    // data, the last chunk using its own size.
    std::uint64_t at = out.size() + std::uint64_t(chunks) * 8;
    for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
        put_little_64(out, at);
        at += 8 + (chunk + 1 == chunks ? last : whole).size();
    }
    for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
        const bytes& data = chunk + 1 == chunks ? last : whole;
        // Each chunk is labelled by its first line: 0, 16, 32 and so on.
        put_little_32(out, chunk * lines_a_chunk);
        put_little_32(out, std::uint32_t(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

bytes exr_with_attribute_added(const bytes& exr, const bytes& attribute) {
    // The attributes: name, type, size, value; an empty name ends them. Then the offsets of the
    // lines, one a line without compression, which move by what is put in before them.
    std::size_t at = 8;
    // last_line starts below first_line, so without a dataWindow no offsets are rewritten.
    std::int32_t first_line = 0, last_line = -1;
    while (at < exr.size() && exr[at] != 0) {
        const auto name_end = std::find(exr.begin() + std::ptrdiff_t(at), exr.end(), 0);
        const auto type_end = std::find(name_end + 1, exr.end(), 0);
        const std::string name(exr.begin() + std::ptrdiff_t(at), name_end);
        // The value begins past the type's closing zero and the 4-byte size: type_end + 1 + 4.
        const std::size_t value = std::size_t(type_end - exr.begin()) + 5;
        std::uint32_t length = 0;
        std::memcpy(&length, &exr[value - 4], 4);
        // Only a file without compression has one offset a line, which the rewrite below assumes.
        if (name == "compression" && exr[value] != 0)
            throw std::runtime_error("an OpenEXR file with compression");
        if (name == "dataWindow") {
            // dataWindow holds xMin, yMin, xMax, yMax; the bytes at 4 and 12 are yMin and yMax, so
            // the table holds yMax - yMin + 1 offsets.
            std::memcpy(&first_line, &exr[value + 4], 4);
            std::memcpy(&last_line, &exr[value + 12], 4);
        }
        at = value + length;
    }
    // The new attribute goes after the last one already there, before the header's closing zero.
    bytes out(exr.begin(), exr.begin() + std::ptrdiff_t(at));
    append(out, attribute);
    std::size_t table = at;
    out.push_back(exr[table++]);  // the header's end
    for (std::int32_t line = first_line; line <= last_line; ++line, table += 8) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, &exr[table], 8);
        // Everything after the header moves by exactly the attribute's size, since all of it is
        // put in before the chunks.
        put_little_64(out, offset + attribute.size());
    }
    // The line chunks themselves are copied unchanged.
    out.insert(out.end(), exr.begin() + std::ptrdiff_t(table), exr.end());
    return out;
}

// claimed need not match value.size(), so a header can claim more or fewer bytes than follow it.
bytes exr_attribute(const std::string& name, const std::string& type, std::uint32_t claimed, const bytes& value) {
    bytes attribute;
    put_text(attribute, name);
    attribute.push_back(0);
    put_text(attribute, type);
    attribute.push_back(0);
    put_little_32(attribute, claimed);
    append(attribute, value);
    return attribute;
}

bytes exr_with_attribute(const bytes& exr, std::uint32_t claimed, std::uint32_t held, const std::string& name) {
    // Claimed 1000 with held 10 gives a size of 1000 followed by ten 'n' bytes.
    return exr_with_attribute_added(exr, exr_attribute(name, "studioNotes", claimed, bytes(held, 'n')));
}

bytes blank_j2k(std::uint32_t width, std::uint32_t height, std::uint16_t components) {
    bytes out = {0xFF, 0x4F};  // start of codestream
    // The image and tile size: one tile of the whole picture, each component 8 bits unsigned.
    bytes siz = {0xFF, 0x51};
    // The segment's length counts its fields after the marker: 38 fixed bytes plus 3 for each
    // component, 47 for three.
    put_big_16(siz, 38 + 3u * components);
    put_big_16(siz, 0);
    // Image size, image offset, tile size, tile offset, in turn: a tile as large as the image at
    // the origin makes it one tile.
    for (std::uint32_t v : {width, height, 0u, 0u, width, height, 0u, 0u})
        put_big_32(siz, v);
    put_big_16(siz, components);
    for (std::uint16_t c = 0; c < components; ++c)
        append(siz, {7, 1, 1});
    append(out, siz);
    // Coding style: one layer, no decomposition level (one resolution, one precinct each), code
    // blocks of 64 × 64, the reversible transform.
    append(out, {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1});
    // Quantization: none, two guard bits, the one band's exponent 8.
    append(out, {0xFF, 0x5C, 0, 4, 0x40, 8 << 3});
    // The tile-part: its header, then a packet for each component that holds nothing.
    bytes tile = {0xFF, 0x90, 0, 10, 0, 0};
    // The tile-part's length from its marker on: 12 bytes of this segment, the 2-byte marker after
    // it and one byte a component.
    put_big_32(tile, 12 + 2 + components);
    append(tile, {0, 1, 0xFF, 0x93});
    // One zero byte for each component, each an empty packet.
    tile.resize(tile.size() + components, 0);
    append(out, tile);
    append(out, {0xFF, 0xD9});
    return out;
}

bytes jp2_box(const char* type, const bytes& contents) {
    bytes out;
    // The length counts its own 8 bytes of length and type: 14 bytes of contents make a box of 22.
    put_big_32(out, std::uint32_t(8 + contents.size()));
    put_text(out, type);
    append(out, contents);
    return out;
}

bytes jp2_of(const bytes& codestream, std::uint32_t width, std::uint32_t height, std::uint16_t components,
             const bytes& more_header) {
    bytes out = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    bytes file_type;
    put_text(file_type, "jp2 ");
    // Minor version 0 sits between the brand and its single compatible brand.
    put_big_32(file_type, 0);
    put_text(file_type, "jp2 ");
    append(out, jp2_box("ftyp", file_type));
    bytes image_header;
    // The image header takes the height before the width.
    put_big_32(image_header, height);
    put_big_32(image_header, width);
    put_big_16(image_header, components);
    append(image_header, {7, 7, 0, 0});  // 8 bits, JPEG 2000 coded, colour space known, no rights
    bytes colour = {1, 0, 0};  // an enumerated colour space
    put_big_32(colour, components >= 3 ? 16 : 17);  // sRGB, or its grey
    bytes header = jp2_box("ihdr", image_header);
    append(header, jp2_box("colr", colour));
    append(header, more_header);
    append(out, jp2_box("jp2h", header));
    append(out, jp2_box("jp2c", codestream));
    return out;
}

// The length counts only the data, while the CRC covers the type and the data, so the two are
// joined before crc32.
bytes chunk(const char* type, const bytes& data) {
    bytes out;
    put_big_32(out, std::uint32_t(data.size()));
    bytes typed(type, type + 4);
    append(typed, data);
    append(out, typed);
    put_big_32(out, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
    return out;
}

bytes mng_of(const bytes& png, std::uint32_t width, std::uint32_t height) {
    bytes out = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bytes header;
    put_big_32(header, width);
    put_big_32(header, height);
    for (std::uint32_t v : {1u, 0u, 0u, 0u, 1u})  // ticks a second, layers, frames, play time, simplicity
        put_big_32(header, v);
    append(out, chunk("MHDR", header));
    // Everything after the PNG's 8-byte signature is copied as it stands, between MHDR and MEND.
    out.insert(out.end(), png.begin() + 8, png.end());
    append(out, chunk("MEND", {}));
    return out;
}

bytes jng_of(const bytes& jpeg, std::uint32_t width, std::uint32_t height, const bytes& before, const bytes& alpha) {
    bytes out = {0x8B, 'J', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bytes header;
    put_big_32(header, width);
    put_big_32(header, height);
    // Colour, or colour with alpha; 8 bits, baseline; the alpha, if any, PNG-coded in 8 bits.
    append(header, {static_cast<unsigned char>(alpha.empty() ? 10 : 14), 8, 8, 0,
                    static_cast<unsigned char>(alpha.empty() ? 0 : 8), 0, 0, 0});
    append(out, chunk("JHDR", header));
    append(out, before);
    append(out, chunk("JDAT", jpeg));
    // With no alpha no IDAT is written, as the header's colour type without alpha says.
    if (!alpha.empty())
        append(out, chunk("IDAT", alpha));
    append(out, chunk("IEND", {}));
    return out;
}

}  // namespace fixtures
