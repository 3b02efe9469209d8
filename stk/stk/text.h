#pragma once
// Text and number helpers. Numbers that end up in generated files (JSON, HTML, JavaScript,
// metadata) go through `append` or `int_to_string`, so the output never depends on the locale.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>

namespace stk {

// The library's byte-string type (UTF-8 passes through unchanged).
using string = std::string;

// printf-style formatting into a text of at most `size` characters (longer output is cut).
// Always formats in the C locale, so "%f" gives a decimal point whatever the user's locale is.
// A formatting error gives an empty text.
std::string snprintf(std::size_t size, const char* format, ...) __attribute__((format(printf, 2, 3)));

// MurmurHash3, x86 32-bit variant, as published.
std::uint32_t hash_murmur3_32(const std::uint8_t* data, std::size_t length, std::uint32_t seed);

// Replaces occurrences of `from` (not empty) by `to`, from `pos` on. An occurrence that starts at
// or beyond `end` (or, when `end` is 0, beyond the current end of the text) is left alone. Text
// that `to` brings in is never searched again. An empty `from` leaves the text unchanged.
void replace_all(std::string& text, const std::string& from, const std::string& to, std::size_t pos = 0,
                 std::size_t end = 0);

// Decimal text of the value in a buffer owned by the function (one per thread), overwritten by
// the next call on the same thread.
const char* itostr_signed(std::int64_t value);
const char* itostr_unsigned(std::uint64_t value);

// Switches the calling thread to the C locale while it lives, for the C library's number
// formatting and parsing (Qt sets LC_NUMERIC from the environment).
class scoped_c_locale {
public:
    scoped_c_locale();
    ~scoped_c_locale();
    scoped_c_locale(const scoped_c_locale&) = delete;
    scoped_c_locale& operator=(const scoped_c_locale&) = delete;

private:
    locale_t previous_;
};

}  // namespace stk

// Appending numbers and texts to a text. Floating-point numbers give their exact decimal value
// without trailing zeros ("%.350f" trimmed): 1.5 -> "1.5", 100.0 -> "100", the float 0.1 ->
// "0.100000001490116119384765625"; infinities and NaN give the C library's words.
void append(std::string& text, int value);
void append(std::string& text, unsigned int value);
void append(std::string& text, long value);
void append(std::string& text, unsigned long value);
void append(std::string& text, long long value);
void append(std::string& text, unsigned long long value);
void append(std::string& text, float value);
void append(std::string& text, double value);
void append(std::string& text, bool value);  // "1" or "0"
void append(std::string& text, const char* value);
void append(std::string& text, const std::string& value);

std::string int_to_string(const int& value);
