/*
 * Text and number helpers. Integers are written backwards into a per-thread buffer, two digits per
 * step from a table of digit pairs. printf-style and floating-point formatting switch the calling
 * thread to a single process-wide C locale through scoped_c_locale, so the decimal point is always
 * '.'. The append overloads send integers to itostr_signed or itostr_unsigned and floating-point
 * values to append_floating. Hashing and replace_all share no state with the rest.
 */
#include <stk/text.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>

namespace stk {

namespace {

locale_t c_locale() {
    // Created once and kept for the life of the process; newlocale with "C" cannot fail.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The 100 two-digit pairs "00".."99", for writing two digits per step.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Counts by repeated division, so 1234 gives 4 and 0 gives 1.
int count_digits(std::uint64_t value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Writes the digits of `value` so that they end just before `end`; returns the first digit.
char* write_digits(std::uint64_t value, char* end) {
    // The first digit's place is known before writing because the loop fills backwards. For 1234
    // it writes "34", then "12", and `out` ends exactly at `first`, end - 4.
    char* const first = end - count_digits(value);
    char* out = end;
    while (value >= 100) {
        // Each pair takes two characters of the table, so pair 34 starts at index 68, which holds
        // '3' and then '4'.
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--out = digit_pairs[pair + 1];
        *--out = digit_pairs[pair];
    }
    if (value >= 10) {
        const unsigned pair = static_cast<unsigned>(value) * 2;
        *--out = digit_pairs[pair + 1];
        *--out = digit_pairs[pair];
    } else {
        *--out = static_cast<char>('0' + value);
    }
    return first;
}

// A va_list can be read only once, so `again` is copied before the first try. vsnprintf returns
// the full length without the terminator. Output under 128 characters is taken from the stack
// buffer. For 200 characters, a 201-byte buffer is formatted a second time.
std::string vformat(std::size_t size, const char* format, va_list args) {
    scoped_c_locale c_numbers;
    char small[128];
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    std::string result;
    if (needed < 0) {
        va_end(again);
        return result;
    }
    if (static_cast<std::size_t>(needed) < sizeof small) {
        result.assign(small, static_cast<std::size_t>(needed));
    } else {
        std::vector<char> large(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        result.assign(large.data(), static_cast<std::size_t>(needed));
    }
    va_end(again);
    // The cut comes after formatting, so a `size` of 0 gives an empty text.
    if (result.size() > size)
        result.resize(size);
    return result;
}

// "%.350f" of the value, trailing zeros and a trailing point removed, ',' turned into '.'.
void append_floating(std::string& text, double value, char (&buffer)[1000]) {
    {
        scoped_c_locale c_numbers;
        // The largest double has 309 integer digits, so sign, digits, point and 350 decimals stay
        // below the 1000-byte buffer.
        std::snprintf(buffer, sizeof buffer, "%.350f", value);
    }
    std::size_t length = std::strlen(buffer);
    // Zeros are trimmed only back to the point, so "100.000…" becomes "100." and then "100", while
    // "1.500…" becomes "1.5". Words such as "inf" end in neither a zero nor a point and pass
    // unchanged.
    while (length > 0 && buffer[length - 1] == '0')
        --length;
    if (length > 0 && buffer[length - 1] == '.')
        --length;
    for (std::size_t i = 0; i < length; ++i)
        if (buffer[i] == ',')
            buffer[i] = '.';
    text.append(buffer, length);
}

}  // namespace

// Each object restores the locale that was current when it was made, so nested objects unwind
// correctly.
scoped_c_locale::scoped_c_locale() : previous_(uselocale(c_locale())) {}

scoped_c_locale::~scoped_c_locale() { uselocale(previous_); }

std::string snprintf(std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = vformat(size, format, args);
    va_end(args);
    return result;
}

// Blocks are read little-endian whatever the host order is. A 7-byte input mixes one block and
// then a 3-byte tail through case 3.
std::uint32_t hash_murmur3_32(const std::uint8_t* data, std::size_t length, std::uint32_t seed) {
    constexpr std::uint32_t c1 = 0xcc9e2d51;
    constexpr std::uint32_t c2 = 0x1b873593;
    const auto rotl = [](std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    const auto scramble = [&](std::uint32_t k) { return rotl(k * c1, 15) * c2; };

    std::uint32_t h = seed;
    const std::size_t blocks = length / 4;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::uint8_t* b = data + i * 4;
        const std::uint32_t k = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                std::uint32_t(b[3]) << 24;
        h ^= scramble(k);
        h = rotl(h, 13) * 5 + 0xe6546b64;
    }

    const std::uint8_t* tail = data + blocks * 4;
    std::uint32_t k = 0;
    switch (length & 3) {
        case 3: k ^= std::uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: k ^= std::uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            h ^= scramble(k);
    }

    h ^= static_cast<std::uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

void replace_all(std::string& text, const std::string& from, const std::string& to, std::size_t pos,
                 std::size_t end) {
    if (from.empty())
        return;
    for (;;) {
        pos = text.find(from, pos);
        // With `end` at 0 the bound is read again each round, because replacements change the
        // text's size. An explicit `end` is not moved by replacements.
        const std::size_t bound = end != 0 ? end : text.size();
        if (pos == std::string::npos || pos >= bound)
            return;
        text.replace(pos, from.size(), to);
        // Skipping the inserted text makes the loop end. With "aa", "a" and "aa", the result is
        // "aaaa" after two rounds.
        pos += to.size();
    }
}

const char* itostr_unsigned(std::uint64_t value) {
    static thread_local char ret[24];
    // 24 bytes hold the 20 digits of the largest 64-bit value, a '-' and the terminator, which
    // sits in the last byte.
    char* const end = ret + sizeof ret - 1;
    *end = '\0';
    return write_digits(value, end);
}

const char* itostr_signed(std::int64_t value) {
    // This buffer is separate from the unsigned one, so a signed and an unsigned result can be
    // used together on one thread.
    static thread_local char ret[24];
    char* const end = ret + sizeof ret - 1;
    *end = '\0';
    // The magnitude in unsigned arithmetic, so the most negative value needs no special case.
    const std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    char* first = write_digits(magnitude, end);
    if (value < 0)
        *--first = '-';
    return first;
}

}  // namespace stk

void append(std::string& text, int value) { text += stk::itostr_signed(value); }
void append(std::string& text, unsigned int value) { text += stk::itostr_unsigned(value); }
void append(std::string& text, long value) { text += stk::itostr_signed(value); }
void append(std::string& text, unsigned long value) { text += stk::itostr_unsigned(value); }
void append(std::string& text, long long value) { text += stk::itostr_signed(value); }
void append(std::string& text, unsigned long long value) { text += stk::itostr_unsigned(value); }

void append(std::string& text, float value) {
    static thread_local char str[1000];
    // Widening a float to double is exact, so the float's own value is printed.
    stk::append_floating(text, static_cast<double>(value), str);
}

void append(std::string& text, double value) {
    static thread_local char str[1000];
    stk::append_floating(text, value, str);
}

void append(std::string& text, bool value) { text += value ? '1' : '0'; }
void append(std::string& text, const char* value) {
    if (value)
        text += value;
}
void append(std::string& text, const std::string& value) { text += value; }

// Goes through append, so the result is the same as itostr_signed's text.
std::string int_to_string(const int& value) {
    std::string text;
    append(text, value);
    return text;
}
