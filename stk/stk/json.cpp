#include <stk/json.h>

#include <stk/assert.h>
#include <stk/text.h>

#include <cmath>
#include <limits>

namespace stk::json {

namespace {

void add_blanks(std::string& out, int count) {
    if (count > 0)
        out.append(static_cast<std::size_t>(count), ' ');
}

// A surrogate code point stored as its generalized three-byte UTF-8 form (ED A0..BF 80..BF),
// as the reader keeps a lone \uD800..\uDFFF; valid UTF-8 never holds this sequence.
bool is_encoded_surrogate(const std::string& text, std::size_t i, unsigned char second_from,
                          unsigned char second_to) {
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xED)
        return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    return second >= second_from && second <= second_to && (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80;
}

// A lone encoded surrogate goes back to its \uXXXX escape. A high one directly followed by a
// low one stays as bytes: escaped, the pair would read back as one character.
bool is_lone_surrogate(const std::string& text, std::size_t i) {
    const bool high = is_encoded_surrogate(text, i, 0xA0, 0xAF);
    const bool low = is_encoded_surrogate(text, i, 0xB0, 0xBF);
    if (high)
        return !is_encoded_surrogate(text, i + 3, 0xB0, 0xBF);
    return low && !(i >= 3 && is_encoded_surrogate(text, i - 3, 0xA0, 0xAF));
}

void add_unicode_escape(std::string& out, unsigned code) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(code >> shift) & 0xF];
}

// A double-quoted JSON string: quote, backslash and control characters escaped (RFC 8259),
// every other byte as it is, so plain text is written unchanged.
void write_string(std::string& out, const std::string& text) {
    out += '"';
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool special = c < 0x20 || c == '"' || c == '\\' || (c == 0xED && is_lone_surrogate(text, i));
        if (!special)
            continue;
        out.append(text, plain_from, i - plain_from);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0xED:
                add_unicode_escape(out, 0xD000u | ((static_cast<unsigned>(text[i + 1]) & 0x3Fu) << 6) |
                                            (static_cast<unsigned>(text[i + 2]) & 0x3Fu));
                i += 2;
                break;
            default: add_unicode_escape(out, c); break;
        }
        plain_from = i + 1;
    }
    out.append(text, plain_from, std::string::npos);
    out += '"';
}

void write_double(std::string& out, double number, const char* format) {
    // JSON has no words for infinities and NaN. An exponent beyond the double range reads back
    // as an infinity in every JSON reader; NaN becomes null, as JavaScript writes it.
    if (std::isnan(number)) {
        out += "null";
        return;
    }
    if (std::isinf(number)) {
        out += number > 0 ? "1e400" : "-1e400";
        return;
    }
    // No length cut: "%f" of a large double has more than 300 digits.
    out += stk::snprintf(std::numeric_limits<std::size_t>::max(), format, number);
}

void write(std::string& out, const value& v, bool pretty, int indent, const char* number_format);

// Doubles inside an array or object are always written with this; the caller's format applies to
// a double that is itself the value written.
constexpr const char* nested_number_format = "%f";

void write_array(std::string& out, const elements& list, bool pretty, int indent) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += pretty ? ", " : ",";
        write(out, list[i], pretty, indent, nested_number_format);
    }
    out += ']';
}

void write_object(std::string& out, const members& list, bool pretty, int indent) {
    if (pretty) {
        if (indent > 0) {
            out += '\n';
            add_blanks(out, 4 * indent);
        }
        out += "{\n";
        for (std::size_t i = 0; i < list.size(); ++i) {
            add_blanks(out, 4 * (indent + 1));
            write_string(out, list[i].first);
            out += ": ";
            write(out, list[i].second, true, indent + 1, nested_number_format);
            if (i + 1 < list.size())
                out += ',';
            out += '\n';
        }
    } else {
        out += '{';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += ',';
            write_string(out, list[i].first);
            out += ':';
            write(out, list[i].second, false, indent + 1, nested_number_format);
        }
    }
    // Written in compact mode too: a nested object's closing brace carries its depth's blanks.
    add_blanks(out, 4 * indent);
    out += '}';
}

void write(std::string& out, const value& v, bool pretty, int indent, const char* number_format) {
    switch (v.type()) {
        case kind::null: out += "null"; break;
        case kind::integer: out += stk::itostr_signed(v.as_integer()); break;
        case kind::real: write_double(out, v.as_double(), number_format); break;
        case kind::object: write_object(out, v.members(), pretty, indent); break;
        case kind::boolean: out += v.as_boolean() ? "true" : "false"; break;
        case kind::string: write_string(out, v.as_string()); break;
        case kind::array: write_array(out, v.elements(), pretty, indent); break;
    }
}

}  // namespace

value::value(kind k) {
    switch (k) {
        case kind::null: break;
        case kind::integer: data_.emplace<1>(0); break;
        case kind::real: data_.emplace<2>(0.0); break;
        case kind::object: data_.emplace<3>(); break;
        case kind::boolean: data_.emplace<4>(false); break;
        case kind::string: data_.emplace<5>(); break;
        case kind::array: data_.emplace<6>(); break;
    }
}

std::int64_t value::as_integer() const {
    STK_ASSERT(is(kind::integer));
    return std::get<1>(data_);
}

double value::as_double() const {
    STK_ASSERT(is(kind::real));
    return std::get<2>(data_);
}

bool value::as_boolean() const {
    STK_ASSERT(is(kind::boolean));
    return std::get<4>(data_);
}

const std::string& value::as_string() const {
    STK_ASSERT(is(kind::string));
    return std::get<5>(data_);
}

const members& value::members() const {
    STK_ASSERT(is(kind::object));
    return std::get<3>(data_);
}

members& value::members() {
    STK_ASSERT(is(kind::object));
    return std::get<3>(data_);
}

const elements& value::elements() const {
    STK_ASSERT(is(kind::array));
    return std::get<6>(data_);
}

elements& value::elements() {
    STK_ASSERT(is(kind::array));
    return std::get<6>(data_);
}

const value* value::find(const std::string& key) const {
    if (!is(kind::object))
        return nullptr;
    for (const member& m : std::get<3>(data_))
        if (m.first == key)
            return &m.second;
    return nullptr;
}

void value::push_back(const value& element) { elements().push_back(element); }

void value::push_back(value&& element) { elements().push_back(std::move(element)); }

std::string value::to_json(bool pretty, int indent, const char* number_format) const {
    std::string out;
    write(out, *this, pretty, indent < 0 ? 0 : indent, number_format);
    return out;
}

bool operator==(const value& a, const value& b) { return a.data_ == b.data_; }

}  // namespace stk::json
