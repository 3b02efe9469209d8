/*
 * Bounds a decode's modelled cost and words refusals: cost_beyond_photographs starts its clause
 * with too_large_to_load, which is_refusal_for_cost then recognizes, so refusal passes that clause
 * on as it stands instead of calling the file damaged.
 */
#include <qv/image/formats/decode_cost.h>

namespace qv {

std::string cost_beyond_photographs(const decode_cost& cost, std::uint64_t width, std::uint64_t height,
                                    std::uint64_t data_bytes) {
    // A picture passes only where both its pixels and its bytes stay within the largest camera
    // picture's.
    if (cost.pixels <= largest_camera_pixels &&
        cost.bytes <= saturated_product(largest_camera_pixels, cost.camera_pixel_bytes))
        return {};
    // For example, 1 MB of coded data allows up to 1032 MB.
    if (cost.bytes <= saturated_product(data_bytes, greatest_cost_ratio))
        return {};
    constexpr std::uint64_t megabyte = 1'000'000;
    // Rounds up: 3,600,000,001 bytes give 3601 MB.
    const std::uint64_t megabytes = cost.bytes / megabyte + (cost.bytes % megabyte != 0 ? 1 : 0);
    return too_large_to_load + ("its " + std::to_string(width) + " × " + std::to_string(height) + " pixels would take " +
                                std::to_string(megabytes) + " MB of memory, more than the largest cameras' pictures (" +
                                std::to_string(largest_camera_pixels / 1'000'000) + " million pixels) take");
}

bool is_refusal_for_cost(const std::string& clause) {
    // rfind from position 0 matches only at the start.
    return clause.rfind(too_large_to_load, 0) == 0;
}

std::string refusal(const std::string& clause) {
    if (clause.empty() || is_refusal_for_cost(clause))
        return clause;
    return "the file is damaged: " + clause;
}

}  // namespace qv
