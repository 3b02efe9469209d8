#include <qv/image/formats/fixed_picture_structure.h>

#include <qv/image/formats/file_structure.h>

#include <cstdint>

namespace qv {

std::string koala_damage(const unsigned char* data, std::size_t size) {
    constexpr std::size_t picture_bytes = 10001;  // bitmap, two colour maps, background
    // The load address is skipped where it is the usual one; otherwise its two bytes are the
    // picture's first.
    const std::size_t load_address = size >= 2 && data[0] == 0x00 && data[1] == 0x60 ? 2 : 0;
    const std::size_t data_bytes = size - load_address;
    return data_bytes < picture_bytes ? pixels_beyond_data(data_bytes, 320, 200) : std::string();
}

std::string photo_cd_damage(const unsigned char*, std::size_t size) {
    constexpr std::size_t base_at = 0x30000;
    constexpr std::uint64_t width = 768, height = 512;
    const std::size_t data_bytes = size > base_at ? size - base_at : 0;
    return data_bytes < width * height * 3 / 2 ? pixels_beyond_data(data_bytes, width, height) : std::string();
}

}  // namespace qv
