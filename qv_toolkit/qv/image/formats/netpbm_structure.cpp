#include <qv/image/formats/netpbm_structure.h>

#include <qv/image/formats/file_structure.h>

#include <algorithm>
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

    // The next number; none where the file ends first. A number beyond the reader's int is taken
    // as int_limit + 1 (its reader's sum overflows there).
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
        std::uint32_t value = 0;
        while (at_ < size_ && is_digit(data_[at_])) {
            const std::uint64_t longer = std::uint64_t(value) * 10 + (data_[at_++] - '0');
            value = longer > int_limit ? int_limit + 1 : std::uint32_t(longer);
        }
        if (at_ >= size_)
            return std::nullopt;  // the reader needs the byte that ends it
        ++at_;
        return value;
    }

    static constexpr std::uint32_t int_limit = 0x7FFFFFFF;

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
    if (*width > header_numbers::int_limit || *height > header_numbers::int_limit)
        return std::nullopt;  // netpbm_damage names it
    header.width = *width;
    header.height = *height;
    header.maxval = *maxval;
    header.samples_at = numbers.at();
    return header;
}

namespace {

// Whether a number of the header goes beyond the reader's int, whose sum then overflows (its
// sides, which would wrap, or its greatest value, which it would then refuse).
bool header_number_beyond_int(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        return false;
    const int count = data[1] == '1' || data[1] == '4' ? 2 : 3;  // a bitmap has no greatest value
    header_numbers numbers(data, size, 2);
    for (int n = 0; n < count; ++n) {
        const std::optional<std::uint32_t> number = numbers.next();
        if (number && *number > header_numbers::int_limit)
            return true;
    }
    return false;
}

// Why a sample goes beyond the greatest value the header gives, which the reader scales into a
// byte or a 16-bit sample that can't hold what comes out (netpbm refuses such a sample); empty
// where none does. Plain samples are numbers as the header's are; binary ones beyond 8 bits are
// big-endian pairs of bytes, and at 8 bits or at 65535 none can go beyond what the reader scales.
std::string sample_beyond_maxval(const netpbm_header& header, const unsigned char* data, std::size_t size) {
    const std::uint64_t samples = std::uint64_t(header.width) * header.height * (header.kind % 3 == 0 ? 3 : 1);
    const std::string clause = "a sample goes beyond the greatest value, " + std::to_string(header.maxval) +
                               ", that its header gives";
    if (header.kind == 2 || header.kind == 3) {
        header_numbers numbers(data, size, header.samples_at);
        for (std::uint64_t n = 0; n < samples; ++n) {
            const std::optional<std::uint32_t> sample = numbers.next();
            if (!sample)
                break;  // cut short: the reader stops there
            if (*sample > header.maxval)
                return clause;
        }
    } else if ((header.kind == 5 || header.kind == 6) && header.maxval > 255 && header.maxval < 65535) {
        const std::uint64_t available = (size - header.samples_at) / 2;
        const unsigned char* sample = data + header.samples_at;
        for (std::uint64_t n = 0; n < std::min(samples, available); ++n, sample += 2)
            if ((std::uint32_t(sample[0]) << 8 | sample[1]) > header.maxval)
                return clause;
    }
    return {};
}

}  // namespace

std::string netpbm_damage(const unsigned char* data, std::size_t size) {
    if (header_number_beyond_int(data, size))
        return "its header holds a number beyond 2147483647";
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
    return sample_beyond_maxval(*header, data, size);
}

}  // namespace qv
