#include <qv/image/formats/netpbm_structure.h>

#include <qv/image/formats/file_structure.h>

#include <cstdint>
#include <optional>

namespace qv {

namespace {

// The header's numbers as the reader takes them: past anything that is no digit, and past
// comments from '#' to the end of the line; a number ends at the first byte that is no digit, and
// that byte is taken with it.
class header_numbers {
public:
    header_numbers(const unsigned char* data, std::size_t size, std::size_t at) : data_(data), size_(size), at_(at) {}

    std::optional<std::uint32_t> next() {
        while (at_ < size_ && !is_digit(data_[at_])) {
            if (data_[at_] == '#')
                while (at_ < size_ && data_[at_] != '\n')
                    ++at_;
            if (at_ < size_)
                ++at_;
        }
        if (at_ >= size_)
            return std::nullopt;
        std::uint32_t value = 0;  // wraps as the reader's int does, to its unsigned reading
        while (at_ < size_ && is_digit(data_[at_]))
            value = value * 10 + (data_[at_++] - '0');
        if (at_ >= size_)
            return std::nullopt;  // the reader needs the byte that ends it
        ++at_;
        return value;
    }

    std::size_t at() const { return at_; }

private:
    static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
    const unsigned char* data_;
    std::size_t size_, at_;
};

}  // namespace

std::optional<netpbm_header> netpbm_header_of(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        return std::nullopt;
    netpbm_header header;
    header.kind = data[1] - '0';
    header_numbers numbers(data, size, 2);
    const std::optional<std::uint32_t> width = numbers.next(), height = numbers.next();
    std::optional<std::uint32_t> maxval = 1;
    if (header.kind != 1 && header.kind != 4)
        maxval = numbers.next();
    if (!width || !height || !maxval || *maxval == 0 || *maxval > 65535)
        return std::nullopt;  // the reader stops at the header
    header.width = *width;
    header.height = *height;
    header.maxval = *maxval;
    header.samples_at = numbers.at();
    return header;
}

std::string netpbm_damage(const unsigned char* data, std::size_t size) {
    const std::optional<netpbm_header> header = netpbm_header_of(data, size);
    if (!header)
        return {};
    const int kind = header->kind;
    const std::uint64_t width = header->width, height = header->height;
    const std::uint64_t data_bytes = size - header->samples_at;
    if (kind == 1) {
        const std::uint64_t pixels = width * height;
        if (read_plain_bits(data, size, header->samples_at, pixels, [](bool) {}) < pixels)
            return pixels_beyond_data(data_bytes, width, height);
        return {};
    }
    const bool plain = kind <= 3;
    const std::uint64_t samples = kind == 3 || kind == 6 ? 3 : 1;
    std::uint64_t row_bytes = 0;
    if (plain)
        row_bytes = width * samples * 2;
    else if (kind == 4)
        row_bytes = (width + 7) / 8;
    else
        row_bytes = width * samples * (header->maxval > 255 ? 2 : 1);
    if (row_bytes > 0 && height > data_bytes / row_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    return {};
}

}  // namespace qv
