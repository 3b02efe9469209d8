/*
 * Checks in one forward pass, by recursive descent, that a byte text is one JSON value with only
 * white space around it. The checker moves a single pointer from the first byte to the end: value
 * picks container, string, literal or number by the first byte, and container calls value back one
 * level deeper. Each method returns false on its fault and the callers pass that false straight
 * up, so the first fault found, with its byte offset, is the result.
 */
#include "bundle/json_syntax.h"

#include <cstring>

namespace bundle {

namespace {

class checker {
public:
    // begin_ serves only to turn the pointer into the byte offset that an error reports.
    explicit checker(const QByteArray& text) : p_(text.constData()), end_(p_ + text.size()), begin_(p_) {}

    json_syntax_error run() {
        skip_space();
        // The test for trailing text runs only after the value succeeded; "{} x" fails with "text
        // after the JSON value" at offset 3.
        if (value(0)) {
            skip_space();
            if (p_ != end_)
                fail("text after the JSON value");
        }
        return error_;
    }

private:
    // Only the first reason and offset are kept. The constant false lets every caller write
    // "return fail(...)" and hand the failure up through the recursion.
    bool fail(const char* reason) {
        if (error_.ok()) {
            error_.reason = QString::fromLatin1(reason);
            error_.offset = static_cast<int>(p_ - begin_);
        }
        return false;
    }

    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    // A word cut short ("nul" at the end) fails at the word's first byte. "trueish" passes here,
    // and the caller then refuses the 'i'.
    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
            return fail("unknown word");
        p_ += n;
        return true;
    }

    bool digits() {
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        // fail is reached only when not one digit was consumed.
        return p_ != start || fail("digit expected");
    }

    // value calls this only with the pointer on '-' or a digit, so the first read needs no end
    // check. A leading zero takes a single digit: in "012" the "12" is left for the caller, which
    // refuses it.
    bool number() {
        if (*p_ == '-')
            ++p_;
        if (p_ != end_ && *p_ == '0')
            ++p_;
        else if (!digits())
            return false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!digits())
                return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits())
                return false;
        }
        return true;
    }

    bool string() {
        ++p_;  // the opening quote
        while (p_ != end_) {
            const char c = *p_++;
            if (c == '"')
                return true;
            if (c != '\\')
                continue;
            // The character after a backslash never ends the string. A backslash before one that
            // makes no escape (a Windows path such as C:\photos\dan) is kept as written by the
            // reader: the other application's writer escapes double quotes only.
            if (p_ == end_)
                break;
            // The escaped character is stepped over, so the quote in \" never closes the string.
            ++p_;
        }
        // For an unclosed string the pointer is at the end, so the offset is the text's length.
        return fail("unterminated string");
    }

    bool container(int depth, char close, bool object) {
        // The outermost container has depth 0, so 64 nested arrays pass and a 65th is refused.
        if (depth >= max_json_nesting)
            return fail("nested too deeply");
        ++p_;
        skip_space();
        // An empty container closes at once. After a comma the loop wants a value, so "[1,]" fails
        // with "value expected".
        if (p_ != end_ && *p_ == close) {
            ++p_;
            return true;
        }
        for (;;) {
            if (object) {
                if (p_ == end_ || *p_ != '"')
                    return fail("member name expected");
                if (!string())
                    return false;
                skip_space();
                if (p_ == end_ || *p_ != ':')
                    return fail("':' expected");
                ++p_;
                skip_space();
            }
            if (!value(depth + 1))
                return false;
            skip_space();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                skip_space();
                continue;
            }
            if (p_ != end_ && *p_ == close) {
                ++p_;
                return true;
            }
            return fail(object ? "',' or '}' expected" : "',' or ']' expected");
        }
    }

    bool value(int depth) {
        if (p_ == end_)
            return fail("value expected");
        switch (*p_) {
            case '{': return container(depth, '}', true);
            case '[': return container(depth, ']', false);
            case '"': return string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))
                    return number();
                return fail("value expected");
        }
    }

    const char* p_;
    const char* const end_;
    const char* const begin_;
    json_syntax_error error_;
};

}  // namespace

json_syntax_error check_json_syntax(const QByteArray& text) {
    return checker(text).run();
}

}  // namespace bundle
