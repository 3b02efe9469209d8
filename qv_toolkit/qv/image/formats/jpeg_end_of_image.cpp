#include <qv/image/formats/jpeg_end_of_image.h>

#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace qv {

namespace {

// The lowest bit position each coefficient of each component has been sent down to (0: in full).
using coefficient_bits = std::map<unsigned char, std::array<int, 64>>;

// Whether the scans of the JPEG carry every coefficient of every component of its frame in full.
bool scans_carry_whole_frame(const unsigned char* data, std::size_t size) {
    constexpr int not_sent = 16;
    coefficient_bits sent;
    bool frame_read = false;
    walk_jpeg_file(data, size, [&](const file_section& segment) {
        if (is_jpeg_frame_marker(segment.marker) && !frame_read && segment.size >= 6) {
            frame_read = true;
            for (std::size_t c = 0; c < segment.data[5] && 6 + 3 * c < segment.size; ++c)
                sent[segment.data[6 + 3 * c]].fill(not_sent);
        } else if (segment.marker == 0xDA && segment.size >= 1) {
            const std::size_t components = segment.data[0];
            if (segment.size < 4 + 2 * components)
                return false;
            const unsigned first = segment.data[1 + 2 * components], last = segment.data[2 + 2 * components];
            const int low_bit = segment.data[3 + 2 * components] & 15;
            for (std::size_t c = 0; c < components; ++c) {
                const auto component = sent.find(segment.data[1 + 2 * c]);
                if (component == sent.end())
                    continue;
                for (unsigned k = first; k <= last && k < 64; ++k)
                    component->second[k] = std::min(component->second[k], low_bit);
            }
        }
        return true;
    });
    if (sent.empty())
        return false;
    for (const auto& [component, bits] : sent)
        for (int bit : bits)
            if (bit != 0)
                return false;
    return true;
}

}  // namespace

std::size_t jpeg_data_end(const unsigned char* data, std::size_t size) {
    std::size_t end = size;
    while (end > 2 && data[end - 1] == 0)
        --end;
    // A zero after 0xFF is the byte stuffed after a data byte of 0xFF: it belongs to the data.
    return end < size && data[end - 1] == 0xFF ? end + 1 : end;
}

bool end_of_image_supplied(const unsigned char* data, std::size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    const std::size_t end = jpeg_data_end(data, size);
    if (end >= 4 && data[end - 2] == 0xFF && data[end - 1] == 0xD9)
        return false;
    bool huffman = false;
    walk_jpeg_segments(data, size, [&huffman](const file_section& segment) {
        if (!is_jpeg_frame_marker(segment.marker))
            return true;
        huffman = segment.marker <= 0xC2;  // baseline, extended, progressive
        return false;
    });
    return huffman;
}

std::string jpeg_warnings(const unsigned char* data, std::size_t size, const std::string& heard) {
    if (!end_of_image_supplied(data, size) || (heard.empty() && scans_carry_whole_frame(data, size)))
        return heard;
    const std::string too_early = "Premature end of JPEG file";
    return heard.empty() ? too_early : too_early + "; " + heard;
}

}  // namespace qv
