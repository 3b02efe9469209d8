#include <qv/x11_picture_structure.h>

#include <qv/decode_cost.h>
#include <qv/file_structure.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A C library's reading of a decimal int, as sscanf's %d takes it: past white space, a sign, the
// digits; a value beyond a long is clamped, then cut to an int. None where no digit follows.
std::optional<std::int32_t> read_int(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_space(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    bool clamped = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (value > (std::uint64_t(INT64_MAX) - 9) / 10)
            clamped = true;
        else
            value = value * 10 + std::uint64_t(text[at] - '0');
    }
    const std::int64_t as_long = clamped ? (negative ? INT64_MIN : INT64_MAX) : negative ? -std::int64_t(value) : std::int64_t(value);
    return std::int32_t(std::uint32_t(std::uint64_t(as_long)));
}

// sscanf's %s: past white space, the characters up to the next.
std::string_view read_word(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_space(text[at]))
        ++at;
    const std::size_t from = at;
    while (at < text.size() && !is_space(text[at]))
        ++at;
    return text.substr(from, at - from);
}

// Whether `text` starts with the words of `format` (each after white space, the first at once),
// as sscanf matches a format's literal words; `at` is then past them.
bool starts_with_words(std::string_view text, std::initializer_list<std::string_view> words, std::size_t& at) {
    at = 0;
    bool first = true;
    for (std::string_view word : words) {
        if (!first)
            while (at < text.size() && is_space(text[at]))
                ++at;
        first = false;
        if (text.substr(at, word.size()) != word)
            return false;
        at += word.size();
    }
    return true;
}

// The quoted strings of an XPM as its reader finds them: from one '"' to the next.
class quoted_strings {
public:
    quoted_strings(const unsigned char* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

    bool skip_to(char c) {
        const std::size_t found = text_.find(c, at_);
        if (found == std::string_view::npos)
            return false;
        at_ = found + 1;
        return true;
    }

    // The next string, up to its first zero byte (as the reader measures it); none where the file
    // ends before it does.
    std::optional<std::string_view> next() {
        if (!skip_to('"'))
            return std::nullopt;
        const std::size_t end = text_.find('"', at_);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view contents = text_.substr(at_, end - at_);
        at_ = end + 1;
        return contents.substr(0, std::min(contents.find('\0'), contents.size()));
    }

    std::size_t left() const { return text_.size() - at_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::string xpm_damage(const unsigned char* data, std::size_t size) {
    quoted_strings strings(data, size);
    if (!strings.skip_to('{'))
        return {};
    const std::optional<std::string_view> values = strings.next();
    if (!values)
        return {};
    std::size_t at = 0;
    const std::optional<std::int32_t> width = read_int(*values, at), height = read_int(*values, at);
    const std::optional<std::int32_t> colours = read_int(*values, at), characters = read_int(*values, at);
    if (!width || !height || !colours || !characters || *width <= 0 || *height <= 0 || *colours <= 0 || *characters <= 0)
        return {};
    // Every pixel takes its characters in the file: a first measure, before the strings are walked.
    const std::uint64_t pixel_characters =
        saturated_product(saturated_product(std::uint64_t(*width), std::uint64_t(*height)), std::uint64_t(*characters));
    if (pixel_characters > strings.left())
        return pixels_beyond_data(strings.left(), std::uint64_t(*width), std::uint64_t(*height));
    for (std::int32_t colour = 0; colour < *colours; ++colour) {
        const std::optional<std::string_view> entry = strings.next();
        if (!entry || entry->size() < std::size_t(*characters))
            return {};  // the reader stops at the colours
    }
    const std::size_t row_characters = std::size_t(*width) * std::size_t(*characters);
    for (std::int32_t row = 0; row < *height; ++row) {
        const std::optional<std::string_view> pixels = strings.next();
        if (!pixels)
            return pixels_beyond_data(strings.left(), std::uint64_t(*width), std::uint64_t(*height));
        if (pixels->size() < row_characters)
            return "its row " + std::to_string(row) + " holds " + std::to_string(pixels->size()) + " characters, fewer than its " +
                   std::to_string(*width) + " pixels of " + std::to_string(*characters) + " take";
    }
    return {};
}

std::string xbm_damage(const unsigned char* data, std::size_t size) {
    constexpr std::size_t longest_line = 511;  // with its newline
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::int32_t width = -1, height = -1;
    bool declared = false, short_values = false;
    for (std::size_t line_start = 0; line_start < text.size() && !declared;) {
        std::size_t line_end = text.find('\n', line_start);
        line_end = line_end == std::string_view::npos ? text.size() : line_end + 1;
        std::string_view line = text.substr(line_start, line_end - line_start);
        line_start = line_end;
        line = line.substr(0, std::min(line.find('\0'), line.size()));
        // The reader takes a line into 512 bytes with its newline and the zero after it: it
        // refuses one that fills them, and writes past them for a longer one.
        if (line.size() == longest_line)
            return {};
        if (line.size() > longest_line)
            return "a line of its header is longer than its reader takes";
        std::size_t at = 0;
        if (starts_with_words(line, {"#define"}, at)) {
            const std::string_view name = read_word(line, at);
            const std::optional<std::int32_t> value = read_int(line, at);
            if (!name.empty() && value) {
                const std::size_t underscore = name.rfind('_');
                const std::string_view last = underscore == std::string_view::npos ? name : name.substr(underscore + 1);
                if (last == "width")
                    width = *value;
                else if (last == "height")
                    height = *value;
                continue;
            }
        }
        for (const auto& words : {std::initializer_list<std::string_view>{"static", "short"},
                                  std::initializer_list<std::string_view>{"static", "char"},
                                  std::initializer_list<std::string_view>{"static", "unsigned", "char"}}) {
            if (starts_with_words(line, words, at) && !read_word(line, at).empty()) {
                declared = true;
                short_values = words.size() == 2 && *(words.begin() + 1) == "short";
                break;
            }
        }
    }
    if (!declared || width == -1 || height == -1)
        return {};
    const bool padded = short_values && width % 16 >= 1 && width % 16 <= 8;
    const std::int64_t row_bytes = (std::int64_t(width) + 7) / 8 + (padded ? 1 : 0);
    const std::int64_t bytes = row_bytes * height;
    const auto counted = std::int32_t(std::uint32_t(std::uint64_t(bytes)));
    if (counted < 0)
        return {};  // the reader can't allocate so many
    if (width <= 0 || height <= 0)
        return "it declares a size of " + std::to_string(width) + " × " + std::to_string(height);
    if (counted != bytes)
        return "its " + std::to_string(width) + " × " + std::to_string(height) + " pixels take more bytes than its reader counts";
    return {};
}

}  // namespace qv
