#include <qv/image/formats/bmp_structure.h>

#include <qv/image/formats/bmp_newer_headers.h>
#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qv {

namespace {

constexpr std::size_t file_header_size = 14;
// The headers the reader takes, by their size: OS/2's first (BITMAPCOREHEADER), Windows'
// BITMAPINFOHEADER, and the newer ones it is handed as that (bmp_newer_headers.h).
constexpr std::uint32_t core_header_size = 12;
constexpr std::uint32_t rle8 = 1, rle4 = 2, alpha_bit_fields = 6;
// What the decode of an RLE picture holds a pixel: its 8-bit bitmap (an RLE4 one's too, which it
// decodes a byte a pixel first), then the 32-bit one it is laid out into.
constexpr std::uint64_t rle_pixel_bytes = 1 + 4;

struct bmp_header {
    std::uint64_t width = 0, height = 0;
    unsigned bits = 0;
    std::uint32_t compression = 0;
    std::size_t pixels_at = 0;  // where the reader starts to read them
};

bool depth_read(unsigned bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

std::string bmp_damage(const unsigned char* data, std::size_t size) {
    if (size < file_header_size + 4)
        return {};
    const std::uint32_t offset = little_endian_32(data + 10);
    const std::uint32_t header_size = little_endian_32(data + file_header_size);
    const unsigned char* h = data + file_header_size;
    bmp_header bmp;
    if (header_size == core_header_size && size >= file_header_size + core_header_size) {
        bmp.width = little_endian_16(h + 4);
        bmp.height = little_endian_16(h + 6);
        bmp.bits = little_endian_16(h + 10);
        // The palette of 1-, 4- and 8-bit pictures comes first, then the reader goes to the
        // pixels' offset; deeper ones are read right after the header.
        bmp.pixels_at = bmp.bits <= 8 ? offset : file_header_size + core_header_size;
    } else if (const std::optional<bmp_info> info = read_bmp_info(data, size)) {
        // As the reader checks the header: it refuses what fails here before it allocates. A
        // newer header is read as a 40-byte one (bmp_newer_headers.h), bit fields with alpha as
        // bit fields.
        const std::uint32_t compression = info->compression == alpha_bit_fields ? 3 : info->compression;
        const bool compression_read = compression <= 3;  // none, RLE8, RLE4, bit fields
        const bool bottom_up_or_uncompressed = info->height >= 0 || compression == 0 || compression == 3;
        if (info->width < 0 || info->planes != 1 || !compression_read || !bottom_up_or_uncompressed)
            return {};
        if (info->embeds_profile()) {
            const std::uint64_t at = info->profile_offset();
            if (at > size || info->profile_size > size - at)
                return "its colour profile claims " + std::to_string(info->profile_size) + " bytes at " +
                       std::to_string(at) + ", beyond the end of the file (" + std::to_string(size) + " bytes)";
        }
        bmp.width = std::uint64_t(info->width);
        bmp.height = info->height < 0 ? std::uint64_t(-std::int64_t(info->height)) : std::uint64_t(info->height);
        bmp.bits = info->bits;
        bmp.compression = compression;
        bmp.pixels_at = info->pixels_at;
    } else {
        return {};
    }
    if (!depth_read(bmp.bits))
        return {};

    const std::uint64_t data_bytes = size - std::min<std::size_t>(bmp.pixels_at, size);
    const std::uint64_t pixels = bmp.width * bmp.height;
    // RLE codes at 4 and 8 bits: a row's end, or the picture's, may come at any point, and the
    // reader leaves what follows blank. At other depths the reader takes the rows as stored.
    const bool run_length = bmp.bits <= 8 && (bmp.compression == rle8 || bmp.compression == rle4);
    // Its bitmap of 8 bits a pixel, then the 32-bit one it is laid out into.
    if (run_length)
        return cost_beyond_photographs({pixels, pixels * rle_pixel_bytes, rle_pixel_bytes}, bmp.width, bmp.height,
                                       data_bytes);
    const std::uint64_t row_bytes = (bmp.width * bmp.bits + 31) / 32 * 4;  // each row padded to 4 bytes
    if (row_bytes > 0 && bmp.height > data_bytes / row_bytes)
        return pixels_beyond_data(data_bytes, bmp.width, bmp.height);
    return {};
}

}  // namespace qv
