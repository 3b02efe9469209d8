#include "viewer/escape.h"

#include "viewer/js_obfuscator.h"

namespace viewer {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

void append_hex_byte(std::string& out, unsigned char byte) {
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0x0F];
}

}  // namespace

std::string escape_js_string(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\x3C"; break;
        default:
            // U+2028 and U+2029 end a line inside older scripts' string literals.
            if (c == 0xE2 && i + 2 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0x80 &&
                (static_cast<unsigned char>(value[i + 2]) == 0xA8 || static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
                out += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                append_hex_byte(out, c);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string escape_html_attribute(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (const char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string escape_css_string(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // A hex escape ends at the blank after it, so the next character can never join it.
        if (c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' || c < 0x20 || c == 0x7F) {
            out += '\\';
            if (c >= 0x10)
                out += hex_digits[c >> 4];
            out += hex_digits[c & 0x0F];
            out += ' ';
        } else {
            out += ch;
        }
    }
    return out;
}

std::string url_path_segment(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            append_hex_byte(out, c);
        }
    }
    return out;
}

std::string in_script_string(std::string_view value) {
    return js_protected(escape_js_string(value));
}

std::string in_markup_attribute(std::string_view value) {
    return js_protected(escape_js_string(escape_html_attribute(value)));
}

std::string in_markup_css_url(std::string_view value) {
    return js_protected(escape_js_string(escape_css_string(value)));
}

}  // namespace viewer
