#include <stk/json_reader.h>

#include <stk/system.h>

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace stk::json {

namespace {

using text_view = view<char>;

char at(text_view text, std::uint64_t i) { return i < text.length ? text.data[i] : '\0'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Index of the double quote that ends a string whose content starts at `from` (a backslash
// escapes the character after it), or the length of the view when there is none.
std::uint64_t string_end(text_view text, std::uint64_t from) {
    for (std::uint64_t i = from; i < text.length; ++i) {
        if (text.data[i] == '\\')
            ++i;
        else if (text.data[i] == '"')
            return i;
    }
    return text.length;
}

// Index of the `close` that ends the bracket opened just before `from`, counting `open` and
// `close` outside strings; the length of the view when there is none.
std::uint64_t matching_close(text_view text, std::uint64_t from, char open, char close) {
    std::int64_t depth = 0;
    for (std::uint64_t i = from; i < text.length; ++i) {
        const char c = text.data[i];
        if (c == '"')
            i = string_end(text, i + 1);
        else if (c == open)
            ++depth;
        else if (c == close && --depth < 0)
            return i;
    }
    return text.length;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of the four hex digits at text[i..i+3], or -1.
long hex4(std::string_view text, std::size_t i) {
    if (i + 4 > text.size())
        return -1;
    long code = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const int digit = hex_digit(text[k]);
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

// A lone surrogate comes out in its generalized three-byte form, like any other code point.
void add_utf8(std::string& out, std::uint32_t code) {
    const utf8_bytes bytes = unicode_character_to_utf8(code);
    out += static_cast<char>(bytes[0]);  // also for U+0000
    for (std::size_t i = 1; i < bytes.size() && bytes[i] != 0; ++i)
        out += static_cast<char>(bytes[i]);
}

// The content of a string with its escape sequences decoded; an unknown or incomplete escape
// stays as written.
std::string decode_string(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char e = raw[++i];
        switch (e) {
            case '"':
            case '\\':
            case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                long code = hex4(raw, i + 1);
                if (code < 0) {
                    out += "\\u";
                    break;
                }
                i += 4;
                if (code >= 0xD800 && code <= 0xDBFF && i + 2 < raw.size() && raw[i + 1] == '\\' &&
                    raw[i + 2] == 'u') {
                    const long low = hex4(raw, i + 3);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    }
                }
                add_utf8(out, static_cast<std::uint32_t>(code));
                break;
            }
            default:
                out += '\\';
                out += e;
        }
    }
    return out;
}

kind type_of(std::string_view sample) {
    constexpr std::string_view trimmed_chars = " \n\r";
    const auto first = sample.find_first_not_of(trimmed_chars);
    if (first == std::string_view::npos)
        return kind::null;
    sample = sample.substr(first, sample.find_last_not_of(trimmed_chars) - first + 1);
    const char c = sample.front();
    if (c == '{')
        return kind::object;
    if (c == '[')
        return kind::array;
    if (c == '"')
        return kind::string;
    if (c == '-' || is_digit(c))
        return kind::integer;
    if (sample.size() < 4)
        return kind::null;
    if (sample.substr(0, 4) == "true" || sample.substr(0, 5) == "false")
        return kind::boolean;
    return kind::null;
}

bool is_number_char(char c) {
    return is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

double parse_double(std::string_view run) {
    // A copy ends the text where the run ends; strtod in the C locale reads a decimal point
    // whatever the user's locale is, and gives strtod's answers for overflow and underflow.
    const std::string copy(run);
    scoped_c_locale c_numbers;
    return std::strtod(copy.c_str(), nullptr);
}

value parse_number(std::string_view run) {
    if (run.find_first_of(".eE") != std::string_view::npos)
        return value(parse_double(run));
    std::string_view digits = run;
    if (digits.size() > 1 && digits[0] == '+' && is_digit(digits[1]))
        digits.remove_prefix(1);
    std::int64_t integer = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
    if (result.ec == std::errc::result_out_of_range)
        return value(parse_double(run));
    return value(result.ec == std::errc() ? integer : 0);
}

kind sample_type(text_view text, std::uint64_t position) {
    const std::uint64_t left = position < text.length ? text.length - position : 0;
    return type_of(std::string_view(text.data + (left ? position : 0), left < 5 ? left : 5));
}

value read_typed(text_view text, std::uint64_t& position, kind type, int depth);

// Reads one element or member value. A string, object or array that runs past its container's
// end (unbalanced brackets) moves `resume` along, so that the container goes on after it and
// text already read is never read again: re-reading made malformed input cost exponential time.
value read_nested(text_view text, std::uint64_t& position, int depth, std::uint64_t& resume) {
    const kind type = sample_type(text, position);
    value result = read_typed(text, position, type, depth);
    if ((type == kind::object || type == kind::array || type == kind::string) && position > resume)
        resume = position;
    return result;
}

value read_array(text_view text, std::uint64_t& position, std::uint64_t end, int depth) {
    value result(kind::array);
    std::uint64_t resume = end + 1;
    while (position + 1 < end) {
        ++position;  // past the opening bracket or the one character between two elements
        result.elements().push_back(read_nested(text, position, depth + 1, resume));
    }
    position = resume;
    return result;
}

value read_object(text_view text, std::uint64_t& position, std::uint64_t end, int depth) {
    value result(kind::object);
    std::uint64_t resume = end + 1;
    const bool opens = at(text, position) == '{';
    const bool closes = end < text.length && text.data[end] == '}';
    if (opens || closes) {
        std::uint64_t i = opens ? position + 1 : position;
        while (i < end && at(text, i) == '"') {
            const std::uint64_t key_end = string_end(text, i + 1);
            if (key_end >= text.length || at(text, key_end + 1) != ':')
                break;
            std::uint64_t after_value = key_end + 2;
            value member_value = read_nested(text, after_value, depth + 1, resume);
            result.members().emplace_back(
                decode_string(std::string_view(text.data + i + 1, key_end - i - 1)), std::move(member_value));
            i = after_value + 1;  // past the one character between two members
        }
    }
    position = resume;
    return result;
}

value read_typed(text_view text, std::uint64_t& position, kind type, int depth) {
    switch (type) {
        case kind::integer:
        case kind::real: return interpret_number(text, position);
        case kind::boolean: return interpret_boolean(text, position);
        case kind::string: return interpret_string(text, position);
        case kind::object: {
            const std::uint64_t end = matching_close(text, position + 1, '{', '}');
            if (end >= text.length || depth >= max_depth) {
                position = end + 1;
                return end >= text.length ? value(kind::object) : value();
            }
            return read_object(text, position, end, depth);
        }
        case kind::array: {
            const std::uint64_t end = matching_close(text, position + 1, '[', ']');
            if (depth >= max_depth) {
                position = end + 1;
                return value();
            }
            return read_array(text, position, end, depth);
        }
        case kind::null: break;
    }
    position += 4;  // the length of "null", whatever the characters are
    return value();
}

value read_value(text_view text, std::uint64_t& position, int depth) {
    return read_typed(text, position, sample_type(text, position), depth);
}

std::uint64_t last_index(text_view text) { return text.length ? text.length - 1 : 0; }

// A caller's end index, kept inside the view.
std::uint64_t bounded(text_view text, std::uint64_t end) { return end < text.length ? end : text.length; }

}  // namespace

value interpret(stk::string text) {
    // Remove blanks, line feeds, carriage returns and tabs outside quoted stretches ('...' or
    // "..."); a backslash keeps the character after it.
    std::string compact;
    compact.reserve(text.size());
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            compact += c;
            if (i + 1 < text.size())
                compact += text[++i];
        } else if (quote) {
            if (c == quote)
                quote = 0;
            compact += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            compact += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            compact += c;
        }
    }
    std::uint64_t position = 0;
    return read_value(text_view{compact.data(), compact.size()}, position, 0);
}

std::uint8_t get_type(stk::string sample) { return static_cast<std::uint8_t>(type_of(sample)); }

value interpret_value(view<char> text, std::uint64_t& position) { return read_value(text, position, 0); }

value interpret_string(view<char> text, std::uint64_t& position) {
    const std::uint64_t begin = position + 1;
    const std::uint64_t end = string_end(text, begin);
    if (end >= text.length) {
        position = text.length;
        return value(kind::string);
    }
    position = end + 1;
    return value(decode_string(std::string_view(text.data + begin, end - begin)));
}

value interpret_number(view<char> text, std::uint64_t& position) {
    const std::uint64_t begin = position < text.length ? position : text.length;
    std::uint64_t end = begin;
    while (end < text.length && is_number_char(text.data[end]))
        ++end;
    position = end;
    return parse_number(std::string_view(text.data + begin, end - begin));
}

value interpret_boolean(view<char> text, std::uint64_t& position) {
    const bool is_true = position < text.length && text.length - position >= 4 &&
                         std::string_view(text.data + position, 4) == "true";
    position += is_true ? 4 : 5;
    return value(is_true);
}

value interpret_array(view<char> text, std::uint64_t& position, std::uint64_t end) {
    return read_array(text, position, bounded(text, end), 0);
}

value interpret_array(view<char> text, std::uint64_t& position) {
    return read_array(text, position, last_index(text), 0);
}

value interpret_object(view<char> text, std::uint64_t& position, std::uint64_t end) {
    return read_object(text, position, end ? bounded(text, end) : last_index(text), 0);
}

value interpret_object(view<char> text, std::uint64_t& position) {
    return read_object(text, position, last_index(text), 0);
}

}  // namespace stk::json
