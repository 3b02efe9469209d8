#include "export/unique_names.h"

#include <stk/text.h>

#include <cstdint>

namespace spin_export {

namespace {

// One and two digits: "0" to "9" and "00" to "99".
constexpr std::size_t hash_names = 110;
// Rounds one path may take to find a free hash name: enough to reach every byte value a few times.
constexpr int max_rounds = 4096;

std::string digits_of(const std::string& text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

}  // namespace

std::string byte_to_hex(unsigned char byte) {
    static const char hex[] = "0123456789ABCDEF";
    return {hex[byte >> 4], hex[byte & 0x0F]};
}

std::string image_name_generator::unique_image_filename_from_filepath(std::string path) {
    if (path.empty())
        return "EMPTY";
    std::size_t hash_names_used = 0;
    for (const std::string& name : used_)
        hash_names_used += name.size() <= 2 ? 1 : 0;

    std::size_t k = 0;
    for (int round = 0; round < max_rounds && hash_names_used < hash_names; ++round) {
        const std::uint32_t hash =
            stk::hash_murmur3_32(reinterpret_cast<const std::uint8_t*>(path.data()), path.size(), 0);
        const std::string digits = digits_of(byte_to_hex(static_cast<unsigned char>(hash & 0xFF)));
        if (!digits.empty() && used_.insert(digits).second)
            return "i" + digits;
        path[k] = static_cast<char>(static_cast<unsigned char>(path[k]) + 1);
        k = (k + 1) % path.size();
    }
    // Three digits and more never meet a hash name.
    while (!used_.insert(std::to_string(next_spare_)).second)
        ++next_spare_;
    return "i" + std::to_string(next_spare_++);
}

}  // namespace spin_export
