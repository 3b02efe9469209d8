#include <qv/image/inflated_by_exiftool.h>

#include <qv/image/formats/image_file_sections.h>
#include <qv/image/formats/png_compressed_texts.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qv {

namespace {

// The signatures of the formats ExifTool reads as chunks: PNG, MNG and JNG.
bool has_chunks(const unsigned char* data, std::size_t size) {
    static const char* const signatures[] = {"\x89PNG\r\n\x1A\n", "\x8AMNG\r\n\x1A\n", "\x8BJNG\r\n\x1A\n"};
    return size >= 8 && std::any_of(std::begin(signatures), std::end(signatures),
                                     [data](const char* signature) { return std::memcmp(data, signature, 8) == 0; });
}

bool named_case_blind(const std::string& type, const char* name) {
    return std::equal(type.begin(), type.end(), name, name + std::strlen(name),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The deflated part of a chunk that ExifTool inflates; null for every other.
deflated_text inflated_part_of(const file_section& chunk) {
    // A profile is laid out as a zTXt: its name, 0, the method, the stream.
    if (chunk.type == "iCCP")
        return compressed_text_of(file_section{"zTXt", 0, chunk.data, chunk.size, chunk.end});
    if (named_case_blind(chunk.type, "exif") || named_case_blind(chunk.type, "zxif")) {
        const unsigned char* at = chunk.data;
        std::size_t size = chunk.size;
        constexpr std::size_t exif_header = 6, compressed_header = 5;
        if (size >= exif_header && std::memcmp(at, "Exif\0\0", exif_header) == 0) {
            at += exif_header;
            size -= exif_header;
        }
        if (size < compressed_header || at[0] != 0)
            return {};  // EXIF as it is, read in place
        return {at + compressed_header, size - compressed_header};
    }
    return compressed_text_of(chunk);
}

}  // namespace

std::string inflation_damage(const unsigned char* data, std::size_t size) {
    if (!has_chunks(data, size))
        return {};
    std::uint64_t inflated = 0;
    inflated_size_counter inflated_size;
    walk_png_chunks_to_end(data, size, [&](const file_section& chunk) {
        if (const deflated_text part = inflated_part_of(chunk); part.data)
            inflated += inflated_size(part, most_inflated_by_exiftool - inflated);
        return inflated <= most_inflated_by_exiftool;
    });
    if (inflated <= most_inflated_by_exiftool)
        return {};
    return "its compressed chunks (texts, colour profile, EXIF) inflate to more than " +
           std::to_string(most_inflated_by_exiftool >> 20) + " MB in all, far more than any photograph's";
}

}  // namespace qv
