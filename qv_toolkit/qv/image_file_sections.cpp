/*
 * Helpers that walk the sections of a PNG or JPEG file held in memory, handing each one to a
 * visitor callback. Each section is described by a file_section: its type name, its marker for
 * JPEG, a pointer to its data, its size, and the offset just past it. A walk stops when the
 * visitor returns false, at the format's closing section, or at bytes that don't fit the layout.
 * If a section claims more bytes than remain, the returned section_walk is set to say the walk was
 * cut short and records that section's type, its declared size and the bytes left. The big-endian
 * readers decode the length fields.
 */
#include <qv/image_file_sections.h>

#include <cstdio>

namespace qv {

std::uint16_t big_endian_16(const unsigned char* p) {
    // Example: bytes 0x01 0x2C give 0x012C = 300.
    return std::uint16_t(p[0] << 8 | p[1]);
}

std::uint32_t big_endian_32(const unsigned char* p) {
    // Each byte is widened before shifting, so the top byte can't overflow an int. Example: 00 00
    // 00 0D gives 13.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

namespace {

// The walk begins past these bytes; the signature itself is not checked here.
constexpr std::size_t png_signature_size = 8;

// Eight bytes is room for "0x", two hex digits and the terminator. Example: 0xE1 gives "0xE1".
std::string marker_name(unsigned char marker) {
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", marker);
    return name;
}

// Markers that stand alone, without a length: TEM, the restarts, start and end of image.
bool stands_alone(unsigned char marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

}  // namespace

// A PNG chunk is laid out as 4 length bytes, 4 type bytes, the data, then 4 CRC bytes. That is why
// a chunk spans its size plus 12 bytes. Example: a 13-byte IHDR at offset 8 ends at 8 + 12 + 13 =
// 33.
section_walk walk_png_chunks(const unsigned char* data, std::size_t size,
                             const std::function<bool(const file_section&)>& visit) {
    section_walk walk;
    // Each chunk: its length, its type, the data, a CRC.
    for (std::size_t at = png_signature_size; size >= 8 && at <= size - 8;) {
        file_section chunk;
        chunk.type.assign(reinterpret_cast<const char*>(data + at + 4), 4);
        chunk.size = big_endian_32(data + at);
        const std::size_t left = size - at - 8;  // after the length and the type
        // The sum is done in 64 bits so that a length near 0xFFFFFFFF can't wrap past the check.
        // The extra 4 is the CRC, which must fit too.
        if (std::uint64_t(chunk.size) + 4 > left) {
            walk = {true, chunk.type, chunk.size, left};
            return walk;
        }
        chunk.data = data + at + 8;
        chunk.end = at + 12 + chunk.size;
        // Nothing after IEND is walked, even if bytes remain.
        if (!visit(chunk) || chunk.type == "IEND")
            return walk;
        at = chunk.end;
    }
    return walk;
}

// The walk starts at offset 2, past the two-byte start-of-image marker. Each segment is 0xFF, a
// marker byte, then a big-endian length that counts its own two bytes. Example: FF E1 00 10 at
// offset 2 gives 14 data bytes at offset 6 and ends at 2 + 2 + 16 = 20. A byte that isn't 0xFF
// where a marker should be ends the walk without marking it as cut short.
section_walk walk_jpeg_segments(const unsigned char* data, std::size_t size,
                                const std::function<bool(const file_section&)>& visit) {
    section_walk walk;
    for (std::size_t at = 2; at + 2 <= size;) {
        if (data[at] != 0xFF)
            return walk;
        file_section segment;
        segment.marker = data[at + 1];
        if (segment.marker == 0xFF) {  // a fill byte
            ++at;
            continue;
        }
        if (segment.marker == 0xD9)
            return walk;
        if (stands_alone(segment.marker)) {
            at += 2;
            continue;
        }
        // A marker with a length needs four bytes: 0xFF, the marker and two length bytes.
        if (size - at < 4)
            return walk;
        segment.type = marker_name(segment.marker);
        const std::size_t length = big_endian_16(data + at + 2);  // with its own two bytes
        const std::size_t left = size - at - 4;
        // A length below 2 can't even cover itself, and length - 2 would wrap, so the walk stops.
        if (length < 2)
            return walk;
        if (length - 2 > left) {
            walk = {true, segment.type, length - 2, left};
            return walk;
        }
        segment.data = data + at + 4;
        segment.size = length - 2;
        segment.end = at + 2 + length;
        // The walk also ends once segment 0xDA has been visited, so no bytes past it are read as
        // segments.
        if (!visit(segment) || segment.marker == 0xDA)
            return walk;
        at = segment.end;
    }
    return walk;
}

}  // namespace qv
