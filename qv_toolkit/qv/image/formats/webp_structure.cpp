#include <qv/image/formats/webp_structure.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace qv {

namespace {

constexpr std::size_t chunk_head = 8;  // four letters, then the size (little-endian)
constexpr std::size_t animation_frame_head = 16;  // an ANMF's place, size, duration and flags

struct frame {
    std::uint64_t width = 0, height = 0;
    std::uint64_t data_bytes = 0;  // of the bitstream and of its alpha
    bool lossless = false;
};

// The size of a VP8 or VP8L bitstream's picture; nothing where it is too short to say.
std::optional<frame> bitstream_size(const unsigned char* type, const unsigned char* data, std::size_t size) {
    frame f;
    if (std::memcmp(type, "VP8L", 4) == 0 && size >= 5) {
        const std::uint32_t bits = little_endian_32(data + 1);  // after the signature byte
        f.width = (bits & 0x3FFF) + 1;
        f.height = ((bits >> 14) & 0x3FFF) + 1;
        f.lossless = true;
    } else if (std::memcmp(type, "VP8 ", 4) == 0 && size >= 10) {
        f.width = little_endian_16(data + 6) & 0x3FFF;  // after the frame tag and the start code
        f.height = little_endian_16(data + 8) & 0x3FFF;
    } else {
        return std::nullopt;
    }
    f.data_bytes = size;
    return f;
}

// Walks the chunks in [at, end), each within them; fills `first` from the first frame's
// bitstream, and its alpha, looking into an animation's first frame. Why not, where a chunk claims
// more than is left.
std::string walk_chunks(const unsigned char* data, std::size_t at, std::size_t end, std::optional<frame>& first) {
    std::uint64_t alpha = 0;
    while (end - at >= chunk_head && !first) {
        const unsigned char* type = data + at;
        const std::uint64_t claimed = little_endian_32(data + at + 4);
        const std::size_t left = end - at - chunk_head;
        if (claimed > left)
            return "its " + std::string(reinterpret_cast<const char*>(type), 4) + " chunk claims " + std::to_string(claimed) +
                   " bytes, more than the " + std::to_string(left) + " left of the file";
        const unsigned char* payload = data + at + chunk_head;
        const auto payload_size = std::size_t(claimed);
        if (std::memcmp(type, "ALPH", 4) == 0)
            alpha = payload_size;
        else if (std::memcmp(type, "ANMF", 4) == 0 && payload_size >= animation_frame_head) {
            const std::size_t inner = at + chunk_head + animation_frame_head;
            if (std::string why = walk_chunks(data, inner, inner + payload_size - animation_frame_head, first); !why.empty())
                return why;
        } else if ((first = bitstream_size(type, payload, payload_size))) {
            first->data_bytes += alpha;
        }
        at += chunk_head + payload_size + payload_size % 2;
        at = std::min(at, end);
    }
    return {};
}

}  // namespace

std::string webp_damage(const unsigned char* data, std::size_t size) {
    constexpr std::size_t riff_head = 12;  // "RIFF", the size, "WEBP"
    if (size < riff_head || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0)
        return {};
    std::optional<frame> first;
    if (std::string why = walk_chunks(data, riff_head, size, first); !why.empty())
        return why;
    if (!first)
        return {};
    // libwebp decodes into the reader's bitmap of 24 or 32 bits (a lossless picture through a
    // buffer of its own of 32 bits a pixel), which is laid out at 32 bits (decode_peak_benchmark:
    // 7.3 bytes a pixel lossy, 10.6 lossless, without alpha).
    const std::uint64_t pixel_bytes = (first->lossless ? 4 : 0) + 4 + 4;
    const std::uint64_t pixels = first->width * first->height;
    return cost_beyond_photographs({pixels, pixels * pixel_bytes, 4 + 4 + 4}, first->width, first->height,
                                   first->data_bytes);
}

}  // namespace qv
