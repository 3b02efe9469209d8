#include <qv/image/formats/pfm_structure.h>

#include <qv/image/formats/file_structure.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace qv {

namespace {

// The reader's number: past anything that is no digit (and comments from '#' to the line's end),
// its digits as an int, and the byte after them taken too; nothing where the file ends first.
// `beyond_int` is set where its digits go beyond an int (the reader's sum overflows there).
std::optional<std::int32_t> header_number(const unsigned char* data, std::size_t size, std::size_t& at, bool& beyond_int) {
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    while (at < size && !digit(data[at])) {
        if (data[at] == '#')
            while (at < size && data[at] != '\n')
                ++at;
        ++at;
    }
    std::uint64_t value = 0;
    for (; at < size && digit(data[at]); ++at) {
        value = value * 10 + (data[at] - '0');
        if (value > 0x7FFFFFFF) {
            beyond_int = true;
            value = 0;
        }
    }
    if (at >= size)
        return std::nullopt;
    ++at;
    return std::int32_t(value);
}

}  // namespace

std::string pfm_damage(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 'P' || (data[1] != 'F' && data[1] != 'f'))
        return {};
    const std::uint64_t channels = data[1] == 'F' ? 3 : 1;
    std::size_t at = 2;
    bool beyond_int = false;
    const std::optional<std::int32_t> width = header_number(data, size, at, beyond_int);
    const std::optional<std::int32_t> height = width ? header_number(data, size, at, beyond_int) : std::nullopt;
    if (beyond_int)
        return "its header holds a number beyond 2147483647";
    if (!height || *width <= 0 || *height <= 0)
        return {};
    // The scale: a line of at most 255 bytes and its line feed, which must start with a number.
    constexpr std::size_t longest_line = 256;
    const std::size_t left = size - at;
    const void* end = std::memchr(data + at, '\n', left < longest_line ? left : longest_line);
    if (!end)
        return {};
    const std::size_t line_end = std::size_t(static_cast<const unsigned char*>(end) - data) + 1;
    const std::string line(reinterpret_cast<const char*>(data + at), line_end - at);
    float scale = 0;
    if (std::sscanf(line.c_str(), "%f", &scale) != 1)  // as the reader scans it, in the same locale
        return {};
    const std::uint64_t data_bytes = size - line_end;
    const std::uint64_t row_bytes = std::uint64_t(*width) * channels * 4;
    if (std::uint64_t(*height) > data_bytes / row_bytes)
        return pixels_beyond_data(data_bytes, std::uint64_t(*width), std::uint64_t(*height));
    return {};
}

}  // namespace qv
