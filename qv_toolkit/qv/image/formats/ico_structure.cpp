#include <qv/image/formats/ico_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <cstdint>
#include <cstring>

namespace qv {

namespace {

constexpr std::size_t header_size = 6, entry_size = 16, bitmap_header_size = 40;

bool depth_read(unsigned bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

std::string ico_damage(const unsigned char* data, std::size_t size) {
    if (size < header_size || little_endian_16(data) != 0 || little_endian_16(data + 2) != 1)
        return {};
    const std::uint64_t count = little_endian_16(data + 4);
    if (count == 0)
        return {};
    // The reader reads the whole directory in one block: where the file can't hold it, it takes
    // the offset of the first image from what that memory happened to hold.
    if (count * entry_size > size - header_size)
        return "its directory of " + std::to_string(count) + " images runs past the end of the file";
    const std::uint64_t offset = little_endian_32(data + header_size + 12);
    if (offset < size && size - offset >= 8 && std::memcmp(data + offset, "\x89PNG\r\n\x1A\n", 8) == 0)
        return structure_clause(data + offset, size - offset);  // the file's clause: its image is the PNG
    if (offset > size || size - offset < bitmap_header_size)
        return "its first image's header runs past the end of the file";
    const unsigned char* header = data + offset;
    const auto width = std::int32_t(little_endian_32(header + 4));
    const std::int32_t height = std::int32_t(little_endian_32(header + 8)) / 2;
    const unsigned bits = little_endian_16(header + 14);
    // The reader allocates 8 bits a pixel for any other depth, then reads rows of the depth named.
    if (!depth_read(bits))
        return "its first image's depth of " + std::to_string(bits) + " bits is none its reader decodes";
    if (width < 0 || height < 0)
        return "its first image declares a negative size";
    const std::uint64_t palette_bytes = bits <= 8 ? 4u << bits : 0;
    const std::uint64_t pixels_at = offset + bitmap_header_size + palette_bytes;
    const std::uint64_t data_bytes = pixels_at < size ? size - pixels_at : 0;
    const std::uint64_t pitch = ((std::uint64_t(width) * bits + 7) / 8 + 3) / 4 * 4;
    if (pitch * std::uint64_t(height) > data_bytes)
        return pixels_beyond_data(data_bytes, std::uint64_t(width), std::uint64_t(height));
    return {};
}

}  // namespace qv
