#include <qv/image/formats/image_file_sections.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace qv {

std::uint16_t big_endian_16(const unsigned char* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

std::uint32_t big_endian_32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint16_t little_endian_16(const unsigned char* p) {
    return std::uint16_t(p[1] << 8 | p[0]);
}

std::uint32_t little_endian_32(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

bool starts_with(const unsigned char* data, std::size_t size, const char* signature, std::size_t length) {
    return size >= length && std::memcmp(data, signature, length) == 0;
}

bool is_jpeg_frame_marker(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

namespace {

constexpr std::size_t png_signature_size = 8;

std::string marker_name(unsigned char marker) {
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", marker);
    return name;
}

// Markers that stand alone, without a length: TEM, the restarts, start and end of image.
bool stands_alone(unsigned char marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

// Markers libjpeg does not know (the reserved ones, DHP, EXP, JPG0 to JPG13): it reports each as an
// error, which FreeImage lets pass, and goes on at the next marker after its code, reading no length.
bool unknown_to_libjpeg(unsigned char marker) {
    return (marker >= 0x02 && marker <= 0xBF) || marker == 0xDE || marker == 0xDF || (marker >= 0xF0 && marker <= 0xFD);
}

// Where libjpeg finds the next marker's code at or after `at` (its next_marker): bytes that are
// not 0xFF are skipped (it warns of "extraneous bytes before marker"), so are fill bytes (0xFF)
// and a stuffed zero (0xFF 0x00). Nothing when the bytes end first.
std::optional<std::size_t> next_marker_code(const unsigned char* data, std::size_t size, std::size_t at) {
    for (;;) {
        if (at < size && data[at] != 0xFF) {
            const void* mark = std::memchr(data + at, 0xFF, size - at);
            at = mark ? std::size_t(static_cast<const unsigned char*>(mark) - data) : size;
        }
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return std::nullopt;
        if (data[at] != 0x00)
            return at;
        ++at;
    }
}

// Segments that libjpeg skips or keeps, also with a length too short to be one (then it goes on
// right after the length): the application segments, the comment and DNL. It refuses the others.
bool passed_with_any_length(unsigned char marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

section_walk walk_chunks(const unsigned char* data, std::size_t size,
                         const std::function<bool(const file_section&)>& visit, bool past_end) {
    section_walk walk;
    // Each chunk: its length, its type, the data, a CRC.
    for (std::size_t at = png_signature_size; size >= 8 && at <= size - 8;) {
        file_section chunk;
        chunk.type.assign(reinterpret_cast<const char*>(data + at + 4), 4);
        chunk.size = big_endian_32(data + at);
        const std::size_t left = size - at - 8;  // after the length and the type
        if (std::uint64_t(chunk.size) + 4 > left) {
            walk = {true, chunk.type, chunk.size, left};
            return walk;
        }
        chunk.data = data + at + 8;
        chunk.end = at + 12 + chunk.size;
        if (!visit(chunk) || (chunk.type == "IEND" && !past_end))
            return walk;
        at = chunk.end;
    }
    return walk;
}

}  // namespace

section_walk walk_png_chunks(const unsigned char* data, std::size_t size,
                             const std::function<bool(const file_section&)>& visit) {
    return walk_chunks(data, size, visit, false);
}

section_walk walk_png_chunks_to_end(const unsigned char* data, std::size_t size,
                                    const std::function<bool(const file_section&)>& visit) {
    return walk_chunks(data, size, visit, true);
}

namespace {

// The walk of a JPEG's marker segments, up to the first start of scan, or `through_scans` on past
// the data of each scan up to the end of image, which is visited then too.
section_walk walk_jpeg(const unsigned char* data, std::size_t size, const std::function<bool(const file_section&)>& visit,
                       bool through_scans) {
    section_walk walk;
    for (std::size_t at = 2;;) {
        const std::optional<std::size_t> code = next_marker_code(data, size, at);
        if (!code)
            return walk;
        file_section segment;
        segment.marker = data[*code];
        at = *code + 1;  // at the length, when there is one
        if (segment.marker == 0xD9) {
            if (through_scans) {
                segment.type = marker_name(segment.marker);
                segment.end = at;
                visit(segment);
            }
            return walk;
        }
        if (stands_alone(segment.marker))
            continue;
        if (unknown_to_libjpeg(segment.marker)) {
            segment.type = marker_name(segment.marker);
            segment.data = data + at;
            segment.end = at;
            if (!visit(segment))
                return walk;
            continue;
        }
        if (size - at < 2)
            return walk;
        const std::size_t length = big_endian_16(data + at);  // with its own two bytes
        if (length < 2) {
            if (!passed_with_any_length(segment.marker))
                return walk;
            at += 2;
            continue;
        }
        segment.type = marker_name(segment.marker);
        const std::size_t left = size - at - 2;
        if (length - 2 > left) {
            walk = {true, segment.type, length - 2, left};
            return walk;
        }
        segment.data = data + at + 2;
        segment.size = length - 2;
        segment.end = at + length;
        if (!visit(segment) || (segment.marker == 0xDA && !through_scans))
            return walk;
        at = segment.end;
    }
}

}  // namespace

section_walk walk_jpeg_segments(const unsigned char* data, std::size_t size,
                                const std::function<bool(const file_section&)>& visit) {
    return walk_jpeg(data, size, visit, false);
}

section_walk walk_jpeg_file(const unsigned char* data, std::size_t size,
                            const std::function<bool(const file_section&)>& visit) {
    return walk_jpeg(data, size, visit, true);
}

}  // namespace qv
