#include <qv/image/formats/x11_picture_structure.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/kind_not_supported.h>

#include <FreeImage.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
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

// The XPM reader names a colour it does not know in a message of 256 bytes, with the whole of
// its entry: an entry of more than this many characters would be written past it.
constexpr std::size_t longest_named_entry = 256 - std::char_traits<char>::length("Unknown color name ''") - 1;

// Whether the XPM reader takes the colour of an entry's `keys` (what follows its pixel
// characters) without naming it as unknown. It reads the colour visual's value (after " c "): a
// hexadecimal value or "None" as such, anything else as a name, up to a word of one or two
// letters (another visual's key) and without the spaces after it.
bool named_colour_known(std::string_view keys) {
    std::string visuals(keys);
    std::replace(visuals.begin(), visuals.end(), '\t', ' ');
    const std::size_t visual = visuals.find(" c ");
    if (visual == std::string::npos)
        return true;  // the reader takes no other visual: it stops there
    std::size_t value = visual + 3;
    while (value < visuals.size() && visuals[value] == ' ')
        ++value;
    std::string name = visuals.substr(value);
    if (name.rfind('#', 0) == 0 || name.rfind("None", 0) == 0 || name.rfind("none", 0) == 0)
        return true;
    const auto at = [&name](std::size_t i) { return i < name.size() ? name[i] : '\0'; };
    for (std::size_t space = name.find(' '); space != std::string::npos; space = name.find(' ', space + 1)) {
        if (at(space + 1) != ' ' && (at(space + 2) == ' ' || at(space + 3) == ' ')) {
            name.resize(space);
            break;
        }
    }
    name.erase(name.find_last_not_of(' ') + 1);
    BYTE red = 0, green = 0, blue = 0;
    return FreeImage_LookupX11Color(name.c_str(), &red, &green, &blue);
}

// How an XBM's values read.
enum class values_read {
    whole,           // every value the picture takes
    short_of_values, // the file ends first: the reader would read on past it for ever
    refused,         // the reader stops at a byte that is no value's
};

// A hexadecimal digit's value, as the XBM reader's table gives it; 256 for any other byte.
unsigned hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    return 256;
}

// An XBM's `bytes` values read from `text` (what follows the declaration's line) as its reader
// reads them: 16-bit ones (two bytes each) as 'x' and four hexadecimal digits, found past any
// other bytes; 8-bit ones as hexadecimal digits (a leading "0x" among them), found past any other
// bytes, and the byte that ends each.
values_read xbm_values(std::string_view text, bool short_values, std::uint32_t bytes) {
    std::size_t at = 0;
    if (short_values) {
        for (std::uint64_t read = 0; read < bytes; read += 2) {
            at = text.find('x', at);
            if (at == std::string_view::npos || text.size() - at < 5)
                return values_read::short_of_values;
            for (std::size_t digit = 1; digit <= 4; digit += 2)
                if ((hex_digit(text[at + digit]) << 4) + hex_digit(text[at + digit + 1]) >= 256)
                    return values_read::refused;
            at += 5;
        }
        return values_read::whole;
    }
    for (std::uint32_t read = 0; read < bytes; ++read) {
        while (at < text.size() && hex_digit(text[at]) == 256)
            ++at;
        if (at >= text.size())
            return values_read::short_of_values;
        unsigned value = hex_digit(text[at++]);
        for (;; ++at) {
            if (at >= text.size())
                return values_read::short_of_values;
            const unsigned digit = hex_digit(text[at]);
            if (digit != 256) {
                value = value << 4 | digit;
                if (value >= 256)
                    return values_read::refused;
            } else if (text[at] == 'x' || text[at] == 'X') {
                if (value != 0)
                    return values_read::refused;
            } else {
                break;
            }
        }
        ++at;  // the byte that ended it
    }
    return values_read::whole;
}

// An XPM's values string: its size, colours and characters a pixel.
struct xpm_values {
    std::int32_t width, height, colours, characters;
};

// The values `strings` start with, the strings left at the colours; none where a value is missing
// or not positive (the reader refuses it before it allocates anything).
std::optional<xpm_values> read_xpm_values(quoted_strings& strings) {
    if (!strings.skip_to('{'))
        return std::nullopt;
    const std::optional<std::string_view> values = strings.next();
    if (!values)
        return std::nullopt;
    std::size_t at = 0;
    const std::optional<std::int32_t> width = read_int(*values, at), height = read_int(*values, at);
    const std::optional<std::int32_t> colours = read_int(*values, at), characters = read_int(*values, at);
    if (!width || !height || !colours || !characters || *width <= 0 || *height <= 0 || *colours <= 0 || *characters <= 0)
        return std::nullopt;
    return xpm_values{*width, *height, *colours, *characters};
}

// Whether the reader reads past a colour string (which it holds with a zero after it) where it
// looks for a word of one or two letters to end a colour's name at: from a space it reads the two
// bytes after the next, so a space among the string's last two bytes takes it past the zero.
bool colour_name_read_past(std::string_view entry, std::size_t characters) {
    std::string keys(entry.substr(characters));
    std::replace(keys.begin(), keys.end(), '\t', ' ');
    const std::size_t visual = keys.find(" c ");
    if (visual == std::string::npos)
        return false;
    std::size_t name = keys.find_first_not_of(' ', visual + 3);
    if (name == std::string::npos)
        name = keys.size();
    if (keys.compare(name, 1, "#") == 0 || keys.compare(name, 4, "None") == 0 || keys.compare(name, 4, "none") == 0)
        return false;  // read otherwise
    const std::size_t zero = keys.size();
    for (std::size_t space = keys.find(' ', name); space != std::string::npos; space = keys.find(' ', space + 1)) {
        if (space + 1 < zero && keys[space + 1] == ' ')
            continue;
        if (space + 2 > zero)
            return true;
        if (space + 2 < zero && keys[space + 2] == ' ')
            return false;  // the name ends there
        if (space + 3 > zero)
            return true;
        if (space + 3 < zero && keys[space + 3] == ' ')
            return false;
    }
    return false;
}

}  // namespace

std::string xpm_damage(const unsigned char* data, std::size_t size) {
    quoted_strings strings(data, size);
    const std::optional<xpm_values> values = read_xpm_values(strings);
    if (!values)
        return {};
    // Every pixel takes its characters in the file: a first measure, before the strings are walked.
    const std::uint64_t pixel_characters =
        saturated_product(saturated_product(std::uint64_t(values->width), std::uint64_t(values->height)), std::uint64_t(values->characters));
    if (pixel_characters > strings.left())
        return pixels_beyond_data(strings.left(), std::uint64_t(values->width), std::uint64_t(values->height));
    for (std::int32_t colour = 0; colour < values->colours; ++colour) {
        const std::optional<std::string_view> entry = strings.next();
        if (!entry)
            return {};  // the reader stops at the colours
        // It throws at a shorter one without freeing it.
        if (entry->size() < std::size_t(values->characters))
            return "its colour " + std::to_string(colour) + " holds fewer characters than the " + std::to_string(values->characters) +
                   " of a pixel";
        if (entry->size() > longest_named_entry && !named_colour_known(entry->substr(std::size_t(values->characters))))
            return "its colour " + std::to_string(colour) + " is named at more length than its reader takes";
        if (colour_name_read_past(*entry, std::size_t(values->characters)))
            return "its colour " + std::to_string(colour) + " ends in a space or a word of one letter, past which its reader reads";
    }
    const std::size_t row_characters = std::size_t(values->width) * std::size_t(values->characters);
    for (std::int32_t row = 0; row < values->height; ++row) {
        const std::optional<std::string_view> pixels = strings.next();
        if (!pixels)
            return pixels_beyond_data(strings.left(), std::uint64_t(values->width), std::uint64_t(values->height));
        if (pixels->size() < row_characters)
            return "its row " + std::to_string(row) + " holds " + std::to_string(pixels->size()) + " characters, fewer than its " +
                   std::to_string(values->width) + " pixels of " + std::to_string(values->characters) + " take";
    }
    return {};
}

std::string xpm_kind_not_supported(const unsigned char* data, std::size_t size) {
    quoted_strings strings(data, size);
    const std::optional<xpm_values> values = read_xpm_values(strings);
    if (!values)
        return {};
    for (std::int32_t colour = 0; colour < values->colours; ++colour) {
        const std::optional<std::string_view> entry = strings.next();
        if (!entry || entry->size() < std::size_t(values->characters))
            return {};
        // The reader shows the colour "None" (transparent) as opaque white.
        std::string keys(entry->substr(std::size_t(values->characters)));
        std::replace(keys.begin(), keys.end(), '\t', ' ');
        std::transform(keys.begin(), keys.end(), keys.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const std::size_t visual = keys.find(" c ");
        const std::size_t none = visual == std::string::npos ? std::string::npos : keys.find("none", visual + 3);
        if (none != std::string::npos && keys.find_first_not_of(' ', visual + 3) == none)
            return not_supported_clause("an XPM with a transparent colour");
    }
    return {};
}

std::string xbm_damage(const unsigned char* data, std::size_t size) {
    constexpr std::size_t line_buffer = 512;  // with the zero after the line
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::int32_t width = -1, height = -1;
    bool declared = false, short_values = false;
    std::size_t values_at = 0;
    for (std::size_t line_start = 0; line_start < text.size() && !declared;) {
        // The reader takes a line byte by byte up to its newline, zero bytes and all; at the file's
        // end, before a newline, it reads no line (and so no declaration).
        const std::size_t newline = text.find('\n', line_start);
        const std::size_t line_end = newline == std::string_view::npos ? text.size() : newline + 1;
        if (line_end - line_start >= line_buffer)
            return "a line of its header is longer than its reader takes";  // it would write past its buffer
        if (newline == std::string_view::npos)
            return {};
        std::string_view line = text.substr(line_start, line_end - line_start);
        line_start = line_end;
        line = line.substr(0, std::min(line.find('\0'), line.size()));
        if (line.size() == line_buffer - 1)
            return {};  // it refuses a line that fills its buffer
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
                values_at = line_start;
                break;
            }
        }
    }
    if (!declared || width == -1 || height == -1)
        return {};
    const bool padded = short_values && width % 16 >= 1 && width % 16 <= 8;
    const std::int64_t row_bytes = (std::int64_t(width) + 7) / 8 + (padded ? 1 : 0);
    const std::int64_t bytes = row_bytes * height;
    // A count the reader's int makes negative it hands to malloc as a size beyond any memory:
    // refused here with the others it miscounts (the sanitizers report such an allocation).
    const auto counted = std::int32_t(std::uint32_t(std::uint64_t(bytes)));
    if (width <= 0 || height <= 0)
        return "it declares a size of " + std::to_string(width) + " × " + std::to_string(height);
    if (counted != bytes)
        return "its " + std::to_string(width) + " × " + std::to_string(height) + " pixels take more bytes than its reader counts";
    const std::string_view values = text.substr(values_at);
    if (xbm_values(values, short_values, std::uint32_t(counted)) == values_read::short_of_values)
        return pixels_beyond_data(values.size(), std::uint64_t(width), std::uint64_t(height));
    return {};
}

}  // namespace qv
