#include <qv/image/formats/radiance_structure.h>

#include <qv/image/formats/file_structure.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace qv {

namespace {

// The reader takes a line of at most 255 bytes and its line feed; longer ones, or one the file
// ends in, end the header unread.
constexpr std::size_t longest_line = 256;

class header_lines {
public:
    header_lines(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    // The next line with its line feed, as a C string of the reader's buffer (to its first NUL).
    std::optional<std::string> next() {
        const std::size_t left = size_ - at_;
        const void* end = std::memchr(data_ + at_, '\n', left < longest_line ? left : longest_line);
        if (!end)
            return std::nullopt;
        const std::size_t line_end = std::size_t(static_cast<const unsigned char*>(end) - data_) + 1;
        std::string line(reinterpret_cast<const char*>(data_ + at_), line_end - at_);
        at_ = line_end;
        return line.substr(0, line.find('\0'));
    }

    std::size_t at() const { return at_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// sscanf's "%d" as glibc reads it into the reader's unsigned: past white space, a sign, digits
// (saturated as a long, then cut to 32 bits).
std::optional<std::uint32_t> scanned_number(const std::string& text, std::size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (text[at] - '0');
    return std::uint32_t(negative ? -value : value);
}

// The text's numbers after the literals `first` and `second` ("-Y", "+X"), as the format "-Y %d
// +X %d" scans them; nothing unless both are there.
std::optional<std::pair<std::uint32_t, std::uint32_t>> scanned_size(const std::string& text, const char* first,
                                                                    const char* second) {
    std::size_t at = 0;
    const auto literal = [&](const char* expected) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) && expected == second)
            ++at;  // the format's space before the second literal
        if (text.compare(at, 2, expected) != 0)
            return false;
        at += 2;
        return true;
    };
    if (!literal(first))
        return std::nullopt;
    const std::optional<std::uint32_t> a = scanned_number(text, at);
    if (!a || !literal(second))
        return std::nullopt;
    const std::optional<std::uint32_t> b = scanned_number(text, at);
    if (!b)
        return std::nullopt;
    return std::make_pair(*a, *b);
}

// The fewest bytes a row of `width` pixels takes: run-length coded where the reader takes that
// (at 8 to 32767 pixels), its four bytes of head then each channel in runs of 127; flat else.
std::uint64_t least_row_bytes(std::uint64_t width) {
    const std::uint64_t flat = 4 * width;
    if (width < 8 || width > 0x7FFF)
        return flat;
    const std::uint64_t coded = 4 + 4 * 2 * ((width + 126) / 127);
    return coded < flat ? coded : flat;
}

}  // namespace

std::string radiance_damage(const unsigned char* data, std::size_t size) {
    header_lines lines(data, size);
    const std::optional<std::string> first = lines.next();
    if (!first || first->compare(0, 2, "#?") != 0)
        return {};
    bool format_found = false;
    for (;;) {
        const std::optional<std::string> line = lines.next();
        if (!line)
            return {};
        if (line->empty() || (*line)[0] == '\n')
            break;
        format_found = format_found || *line == "FORMAT=32-bit_rle_rgbe\n";
    }
    const std::optional<std::string> size_line = lines.next();
    if (!format_found || !size_line)
        return {};
    // "-Y height +X width"; the reader takes "+X a +Y b" as a height of a and a width of b.
    auto declared = scanned_size(*size_line, "-Y", "+X");
    if (!declared)
        declared = scanned_size(*size_line, "+X", "+Y");
    if (!declared)
        return {};
    const auto [height, width] = *declared;
    // It allocates their absolute values as ints, and refuses none.
    if (width == 0 || height == 0 || width == 0x80000000u || height == 0x80000000u)
        return {};
    const std::uint64_t data_bytes = size - lines.at();
    const std::uint64_t row_bytes = least_row_bytes(width);
    if (height > data_bytes / row_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    return {};
}

}  // namespace qv
