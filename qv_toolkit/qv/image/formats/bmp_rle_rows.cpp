#include <qv/image/formats/bmp_rle_rows.h>

#include <qv/image/formats/bmp_newer_headers.h>
#include <qv/image/formats/image_file_sections.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qv {

namespace {

constexpr unsigned char escape = 0x00, end_of_row = 0x00, end_of_picture = 0x01, delta = 0x02;

// Where, walking the codes at `at` as FreeImage's reader walks them, lies the end of row that ends
// the last of `height` rows of `width` pixels while the end of the picture follows it; 0 where the
// codes end the picture, or the file, or the reader's walk, otherwise.
std::size_t last_end_of_row_before_end_of_picture(const unsigned char* data, std::size_t size, std::size_t at,
                                                  std::int64_t width, std::int64_t height) {
    std::int64_t row = 0, column = 0;
    while (size - at >= 2) {
        const unsigned char first = data[at], second = data[at + 1];
        if (first != escape) {  // a run: a count, then the index it repeats
            const std::int64_t count = std::min<std::int64_t>(first, width - column);
            if (count < 0)
                return 0;
            column += count;
            at += 2;
        } else if (second == end_of_row) {
            if (++row == height)
                return size - at >= 4 && data[at + 2] == escape && data[at + 3] == end_of_picture ? at : 0;
            column = 0;
            at += 2;
        } else if (second == end_of_picture) {
            return 0;
        } else if (second == delta) {
            if (size - at < 4)
                return 0;
            column += data[at + 2];
            row += data[at + 3];
            if (row >= height)
                return 0;
            at += 4;
        } else {  // a literal run: as many indices as fit the row are read, then a pad to a whole word
            const std::int64_t count = std::min<std::int64_t>(second, width - column);
            if (count < 0 || size - at - 2 < std::size_t(count) + second % 2)
                return 0;
            column += second;
            at += 2 + std::size_t(count) + second % 2;
        }
    }
    return 0;
}

}  // namespace

byte_ranges bmp_parts_to_decode(const unsigned char* data, std::size_t size) {
    constexpr std::uint32_t rle8 = 1;
    byte_ranges parts = bmp_parts_as_info_header(data, size);
    const std::optional<bmp_info> bmp = read_bmp_info(data, size);
    // The reader refuses an RLE picture stored top-down before it reads a code.
    if (!bmp || bmp->bits != 8 || bmp->compression != rle8 || bmp->height <= 0 || bmp->pixels_at >= size ||
        bmp->pixels_at < parts.back().first)
        return parts;
    const std::size_t cut = last_end_of_row_before_end_of_picture(data, size, bmp->pixels_at, bmp->width, bmp->height);
    if (cut == 0)
        return parts;
    parts.back().second = cut;
    parts.emplace_back(cut + 2, size);
    return parts;
}

}  // namespace qv
