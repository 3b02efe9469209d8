#include <qv/image/formats/pcx_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qv {

namespace {

constexpr std::size_t header_size = 128;
constexpr std::uint64_t greatest_run = 256;  // from two bytes
constexpr std::uint64_t palette_bytes = 769;  // its mark, then 256 colours
constexpr unsigned char palette_mark = 0x0C;

// A PCX's header, as its reader takes it (and one of a window one pixel wide or high, which it
// refuses); none where it refuses it before it allocates anything.
struct pcx_header {
    bool rle = false;
    unsigned bits = 0, planes = 0;
    std::uint64_t width = 0, height = 0, plane_row_bytes = 0;

    std::uint64_t row_bytes() const { return plane_row_bytes * planes; }
};

std::optional<pcx_header> header_of(const unsigned char* data, std::size_t size) {
    if (size < header_size)
        return std::nullopt;
    const unsigned version = data[1], encoding = data[2];
    pcx_header header;
    header.bits = data[3];
    if (data[0] != 0x0A || version > 5 || encoding > 1 || (header.bits != 1 && header.bits != 8))
        return std::nullopt;
    const std::uint16_t left = little_endian_16(data + 4), top = little_endian_16(data + 6);
    const std::uint16_t right = little_endian_16(data + 8), bottom = little_endian_16(data + 10);
    if (left > right || top > bottom)
        return std::nullopt;  // a window of one pixel is measured too, though its reader refuses it
    header.rle = encoding == 1;
    header.width = right - left + 1u;
    header.height = bottom - top + 1u;
    header.planes = data[65];
    header.plane_row_bytes = little_endian_16(data + 66);
    const unsigned bit_count = header.bits * header.planes;
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24)
        return std::nullopt;
    return header;
}

// Where the RLE-coded rows end in the `size` bytes of `data`, read as the reader reads them: a
// byte whose two top bits are set counts the repeats of the next in its six others (0 for 256),
// any other stands for itself, and a run ends with its row. None where the data ends first.
std::optional<std::uint64_t> rle_rows_end(const unsigned char* data, std::size_t size, std::uint64_t row_bytes,
                                          std::uint64_t rows) {
    std::size_t at = 0;
    for (std::uint64_t row = 0; row < rows; ++row)
        for (std::uint64_t left = row_bytes; left > 0;) {
            if (at >= size)
                return std::nullopt;
            const unsigned char byte = data[at++];
            std::uint64_t count = 1;
            if ((byte & 0xC0) == 0xC0) {
                if (at++ >= size)
                    return std::nullopt;
                count = (byte & 0x3F) == 0 ? greatest_run : byte & 0x3Fu;
            }
            left -= std::min(count, left);
        }
    return at;
}

// Where the rows end in the file; none where it ends first.
std::optional<std::uint64_t> rows_end(const pcx_header& header, const unsigned char* data, std::size_t size) {
    if (!header.rle) {
        const std::uint64_t end = header_size + header.row_bytes() * header.height;
        return end <= size ? std::optional<std::uint64_t>(end) : std::nullopt;
    }
    const std::optional<std::uint64_t> data_end =
        rle_rows_end(data + header_size, size - header_size, header.row_bytes(), header.height);
    return data_end ? std::optional<std::uint64_t>(header_size + *data_end) : std::nullopt;
}

bool has_eight_bit_palette(const pcx_header& header) {
    return header.planes == 1 && header.bits == 8;
}

// Whether the file's last 769 bytes are a palette, by its mark: where the format puts it, and
// where the reader takes it from.
bool palette_at_the_end(const unsigned char* data, std::size_t size) {
    return size >= header_size + palette_bytes && data[size - palette_bytes] == palette_mark;
}

// Whether the 769 bytes after the rows, which end at `rows_end`, are a palette, by its mark: where
// writers put it, and pcxtoppm and ImageMagick take it from.
bool palette_after_the_rows(const unsigned char* data, std::size_t size, std::uint64_t rows_end) {
    return size - rows_end >= palette_bytes && data[rows_end] == palette_mark;
}

}  // namespace

std::string pcx_damage(const unsigned char* data, std::size_t size) {
    const std::optional<pcx_header> header = header_of(data, size);
    if (!header)
        return {};  // refused before the pixels are allocated
    const unsigned bits = header->bits, planes = header->planes;
    const bool one_plane = planes == 1, four_planes_of_bits = planes == 4 && bits == 1, three_planes_of_bytes = planes == 3 && bits == 8;
    if (!one_plane && !four_planes_of_bits && !three_planes_of_bytes)
        return "its " + std::to_string(planes) + " planes of " + std::to_string(bits) +
               " bits make pixels its reader allocates but does not decode";
    const std::uint64_t needed_plane_row = (header->width * bits + 7) / 8;
    if (header->plane_row_bytes < needed_plane_row)
        return "its rows of " + std::to_string(header->plane_row_bytes) + " bytes a plane are shorter than its " +
               std::to_string(header->width) + " pixels";
    const std::uint64_t data_bytes = size - header_size;
    const std::uint64_t ratio = header->rle ? greatest_run / 2 : 1;
    if (header->row_bytes() * header->height > data_bytes * ratio)
        return pixels_beyond_data(data_bytes, header->width, header->height);
    const std::optional<std::uint64_t> end_of_rows = rows_end(*header, data, size);
    if (!end_of_rows)
        return pixels_beyond_data(data_bytes, header->width, header->height);
    if (!has_eight_bit_palette(*header))
        return {};
    // The colours of a picture of 8 bits are the palette after its rows (the format's version 5
    // gives every such picture one; pcxtoppm and ImageMagick refuse a file without it): bytes
    // after them, fewer than it takes, are a palette cut short, and none, or none marked as a
    // palette, a palette missing (the reader would take row bytes for it, or show the pixels'
    // values as greys).
    const std::uint64_t after_rows = size - *end_of_rows;
    if (after_rows > 0 && after_rows < palette_bytes)
        return "its colour palette is cut short (" + std::to_string(after_rows) + " of its " + std::to_string(palette_bytes) +
               " bytes)";
    if (after_rows == 0 || (!palette_at_the_end(data, size) && !palette_after_the_rows(data, size, *end_of_rows)))
        return "its colour palette is missing";
    return {};
}

std::string pcx_kind_not_supported(const unsigned char* data, std::size_t size) {
    if (size < header_size || data[0] != 0x0A || data[1] > 5 || data[2] > 1)
        return {};
    const bool one_column = little_endian_16(data + 4) == little_endian_16(data + 8);
    const bool one_row = little_endian_16(data + 6) == little_endian_16(data + 10);
    return one_column || one_row ? "a PCX one pixel wide or high" : std::string();
}

byte_ranges pcx_parts_to_decode(const unsigned char* data, std::size_t size) {
    const std::optional<pcx_header> header = header_of(data, size);
    if (!header)
        return {};
    // The palette of 8 bits where the reader takes it from: the file ends with it.
    std::uint64_t end = size;
    if (has_eight_bit_palette(*header) && !palette_at_the_end(data, size)) {
        const std::optional<std::uint64_t> end_of_rows = rows_end(*header, data, size);
        if (end_of_rows && palette_after_the_rows(data, size, *end_of_rows))
            end = *end_of_rows + palette_bytes;
    }
    const std::uint64_t row_bytes = header->row_bytes();
    // Of rows of one byte, nothing is skipped; rows the file does not hold are damage, measured
    // before it is decoded.
    const bool rows_skipped = !header->rle && (header->planes == 1 || (header->planes == 4 && header->bits == 1)) &&
                              row_bytes >= 2 && header_size + row_bytes * header->height <= size;
    if (!rows_skipped)
        return end == size ? byte_ranges() : byte_ranges{{0, std::size_t(end)}};
    byte_ranges parts;
    parts.reserve(std::size_t(2 * header->height + 2));
    parts.emplace_back(0, header_size);
    std::size_t row = header_size;
    for (std::uint64_t y = 0; y < header->height; ++y, row += std::size_t(row_bytes)) {
        parts.emplace_back(row, row + std::size_t(row_bytes));
        parts.emplace_back(row, row + std::size_t(row_bytes) - 1);  // skipped
    }
    parts.emplace_back(row, std::size_t(end));
    return parts;
}

byte_patches pcx_widened_for_decoding(const unsigned char* data, std::size_t size) {
    const std::optional<pcx_header> header = header_of(data, size);
    if (!header || header->planes != 4 || header->bits != 1 || header->width % 2 == 0 ||
        header->plane_row_bytes * 8 < header->width + 1)
        return {};
    const std::uint16_t right = little_endian_16(data + 8);
    if (right == 0xFFFF)
        return {};
    const unsigned wider = right + 1u;
    return {{8, {static_cast<unsigned char>(wider & 0xFF), static_cast<unsigned char>(wider >> 8)}}};
}

}  // namespace qv
