/*
 * Lets any decode no larger than a camera's picture pass; a larger one passes only where its held
 * memory stays within a fixed multiple of its coded data.
 */
#include <qv/decode_cost.h>

#include <algorithm>

namespace qv {

std::string cost_beyond_photographs(std::uint64_t decoded_pixels, std::uint64_t decoded_bytes, std::uint64_t width,
                                    std::uint64_t height, std::uint64_t data_bytes) {
    if (decoded_pixels <= largest_camera_pixels &&
        decoded_bytes <= largest_camera_pixels * largest_camera_bytes_per_pixel)
        return {};
    // Held memory is at least 4 bytes a pixel: 30000 × 30000 gives 3600000000, beyond 2048 data
    // bytes × 1032 = 2113536, so a clause is returned.
    const std::uint64_t held = std::max(saturated_product(decoded_pixels, held_bytes_per_pixel), decoded_bytes);
    if (held <= saturated_product(data_bytes, greatest_cost_ratio))
        return {};
    return "its " + std::to_string(width) + " × " + std::to_string(height) + " pixels would take " +
           std::to_string(held) + " bytes in memory, more than a camera's picture, and more than " +
           std::to_string(greatest_cost_ratio) + " times its image data (" + std::to_string(data_bytes) + " bytes)";
}

}  // namespace qv
