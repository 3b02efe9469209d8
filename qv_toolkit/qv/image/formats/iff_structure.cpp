#include <qv/image/formats/iff_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv {

namespace {

constexpr std::size_t form_header_size = 12, chunk_header_size = 8, bitmap_header_size = 20;
constexpr std::uint64_t packbits_greatest_ratio = 64;  // a run of two bytes repeats one 128 times

struct bitmap_header {
    std::uint64_t width = 0, height = 0;
    unsigned planes = 0, depth = 0;
    unsigned compression = 0;
};

bool is(const unsigned char* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// The rows of a chunky picture, PackBits-coded row by row: why they run past a row's end or past
// their data; empty when they don't.
std::string chunky_runs_damage(const unsigned char* body, std::uint64_t body_bytes, std::uint64_t row_bytes,
                               const bitmap_header& header) {
    std::uint64_t at = 0;
    for (std::uint64_t row = 0; row < header.height; ++row) {
        for (std::uint64_t written = 0; written < row_bytes;) {
            if (at >= body_bytes)
                return pixels_beyond_data(body_bytes, header.width, header.height);
            const unsigned count = body[at++];
            std::uint64_t run = 0;
            if (count < 128) {
                run = count + 1;
                at += run;
            } else if (count > 128) {
                run = 257 - count;
                ++at;
            }
            if (written + run > row_bytes)
                return "a run of its row " + std::to_string(row) + " crosses the row's end";
            written += run;
        }
    }
    return at > body_bytes ? pixels_beyond_data(body_bytes, header.width, header.height) : std::string();
}

std::string body_damage(const unsigned char* body, std::uint64_t body_bytes, const bitmap_header& header, bool chunky) {
    if (header.width == 0 || header.height == 0)
        return {};  // nothing is allocated
    if (chunky) {
        const std::uint64_t row_bytes = (header.width * (header.depth / 8) + 1) & ~std::uint64_t(1);
        if (header.compression == 1)
            return chunky_runs_damage(body, body_bytes, row_bytes, header);
        return row_bytes * header.height > body_bytes ? pixels_beyond_data(body_bytes, header.width, header.height)
                                                      : std::string();
    }
    // Interleaved: each row holds every plane's bits, each plane's row padded to 16 pixels.
    const std::uint64_t row_bytes = (header.width + 15) / 16 * 2 * header.planes;
    const std::uint64_t ratio = header.compression != 0 ? packbits_greatest_ratio : 1;
    if (row_bytes == 0 || row_bytes * header.height > body_bytes * ratio)
        return pixels_beyond_data(body_bytes, header.width, header.height);
    return {};
}

}  // namespace

std::string iff_damage(const unsigned char* data, std::size_t size) {
    if (size < form_header_size || !is(data, "FORM") || !(is(data + 8, "ILBM") || is(data + 8, "PBM ")))
        return {};
    const bool chunky = is(data + 8, "PBM ");
    std::uint32_t left = big_endian_32(data + 4) - 4;  // as the reader counts it, wrapping round
    std::size_t at = form_header_size;
    bitmap_header header, largest;
    bool allocated = false;
    while (left != 0) {
        if (size - std::min(at, size) < chunk_header_size)
            return "its chunks claim " + std::to_string(left) + " bytes more than the file holds";
        const unsigned char* chunk = data + at;
        std::uint32_t length = big_endian_32(chunk + 4);
        at += chunk_header_size;
        if (is(chunk, "BMHD")) {
            if (size - at < bitmap_header_size)
                return "its bitmap header runs past the end of the file";
            const unsigned char* h = data + at;
            header.width = big_endian_16(h);
            header.height = big_endian_16(h + 2);
            header.planes = h[8] + (h[9] & 1);  // a mask is one more plane
            header.compression = h[10];
            // Refused, but only once the bitmaps of the headers before were allocated (and filled
            // with zeros): a later header of a depth it refuses does not spare them.
            if (header.planes > 8 && header.planes != 24)
                return allocated && largest.width * largest.height > 0 ? pixels_beyond_data(0, largest.width, largest.height)
                                                                        : std::string();
            header.depth = header.planes > 8 ? 24 : 8;
            allocated = true;
            if (header.width * header.height * header.depth > largest.width * largest.height * largest.depth)
                largest = header;
        } else if (is(chunk, "BODY")) {
            if (!allocated)
                return {};  // refused
            const std::uint64_t body_bytes = std::min<std::uint64_t>(length, size - at);
            // A larger bitmap an earlier header allocated is measured by it too, at the greatest ratio.
            if (largest.width * largest.height * (largest.depth / 8) > body_bytes * packbits_greatest_ratio)
                return pixels_beyond_data(body_bytes, largest.width, largest.height);
            return body_damage(data + at, body_bytes, header, chunky);
        }
        if (length % 2)
            ++length;
        at += std::min<std::size_t>(length, size - at);
        left -= length + chunk_header_size;
    }
    // No BODY: the bitmaps were allocated for no pixels at all.
    return allocated && largest.width * largest.height > 0 ? pixels_beyond_data(0, largest.width, largest.height) : std::string();
}

}  // namespace qv
