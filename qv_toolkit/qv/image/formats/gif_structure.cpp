#include <qv/image/formats/gif_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace qv {

namespace {

constexpr std::size_t screen_descriptor_end = 13;
constexpr unsigned char image_descriptor = 0x2C, extension = 0x21, trailer = 0x3B;
constexpr unsigned char colour_table_follows = 0x80, interlaced = 0x40;
// Where a frame's width, height and flags stand after its descriptor's start.
constexpr std::size_t width_at = 4, height_at = 6, flags_at = 8;
// The first row of the interlacing's second pass.
constexpr std::uint64_t second_pass_start = 4;
// Bits a code takes at the most, and the pixels it stands for at the most.
constexpr std::uint64_t longest_code_bits = 12, longest_string = 4096;
// The greatest LZW minimum code size: a pixel's 8 bits.
constexpr unsigned greatest_code_size = 8;

// The bytes of a colour table whose size `packed` gives.
std::size_t colour_table_bytes(unsigned char packed) {
    return packed & colour_table_follows ? 3 * (std::size_t(2) << (packed & 7)) : 0;
}

struct first_frame {
    std::size_t descriptor = 0;  // where its left, top, width and height start
    std::size_t code_size = 0;   // where its LZW code size stands
    std::uint64_t data_bytes = 0;
};

// The first frame, found as the reader walks the blocks; none where the walk meets the file's end
// or a block it does not know before the trailer (the reader then refuses the file), or where the
// file holds no frame.
std::optional<first_frame> walk_blocks(const unsigned char* data, std::size_t size) {
    std::optional<first_frame> first;
    std::size_t at = screen_descriptor_end + colour_table_bytes(data[10]);
    while (true) {
        if (at >= size)
            return std::nullopt;
        const unsigned char block = data[at++];
        if (block == trailer)
            return first;
        const bool first_image = block == image_descriptor && !first;
        if (block == image_descriptor) {
            if (size - at < 9)
                return std::nullopt;
            const std::size_t code_size = at + 9 + colour_table_bytes(data[at + 8]);
            if (first_image)
                first = first_frame{at, code_size, 0};
            at = code_size + 1;  // past its colour table and LZW code size
        } else if (block == extension) {
            ++at;
        } else {
            return std::nullopt;
        }
        // Its data, in sub-blocks of a length byte and as many bytes, up to one of length 0.
        while (true) {
            if (at >= size)
                return std::nullopt;
            const unsigned char length = data[at++];
            if (length == 0)
                break;
            if (first_image)
                first->data_bytes += length;
            at += length;
        }
    }
}

// The first frame of a GIF the reader reads, as walk_blocks finds it; none where the reader
// refuses the file by its signature, which it checks first.
std::optional<first_frame> first_frame_read(const unsigned char* data, std::size_t size) {
    if (size < screen_descriptor_end || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return std::nullopt;
    return walk_blocks(data, size);
}

}  // namespace

std::string gif_damage(const unsigned char* data, std::size_t size) {
    const std::optional<first_frame> frame = first_frame_read(data, size);
    if (!frame)
        return {};
    const std::uint64_t width = little_endian_16(data + frame->descriptor + width_at);
    const std::uint64_t height = little_endian_16(data + frame->descriptor + height_at);
    if (width * height * longest_code_bits > frame->data_bytes * 8 * longest_string)
        return pixels_beyond_data(frame->data_bytes, width, height);
    // The reader shifts by the code size and sizes its table of strings from it: beyond the 8 bits
    // GIF allows (giflib refuses them too) its shifts are undefined and its table overruns.
    if (const unsigned code_size = data[frame->code_size]; code_size > greatest_code_size)
        return "its first frame's LZW code size, " + std::to_string(code_size) + ", is beyond the " +
               std::to_string(greatest_code_size) + " bits GIF allows";
    return {};
}

byte_patches gif_short_interlaced_frame_in_order(const unsigned char* data, std::size_t size) {
    const std::optional<first_frame> frame = first_frame_read(data, size);
    if (!frame)
        return {};
    const std::size_t flags = frame->descriptor + flags_at;
    const std::uint64_t height = little_endian_16(data + frame->descriptor + height_at);
    if (!(data[flags] & interlaced) || height < 2 || height > second_pass_start)
        return {};
    return {{flags, {static_cast<unsigned char>(data[flags] & ~interlaced)}}};
}

}  // namespace qv
