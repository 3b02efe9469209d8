/*
 * Tests the text helpers of stk/text.h: the 32-bit Murmur3 hash against known vectors, replace_all
 * over a range, a bounded snprintf, and append and int_to_string for integers, bools, strings and
 * exact floating-point output. The locale-sensitive cases switch to de_DE through locale_guard and
 * are skipped where that locale is missing.
 */
#include <stk/text.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include "locale_guard.h"

namespace {

TEST(Murmur3, PublishedVectors) {
    struct Case {
        std::string bytes;
        std::uint32_t seed;
        std::uint32_t hash;
    };
    // Cases cover an empty input under three seeds and inputs of 4, 3, 2 and 1 bytes, so every
    // tail length after the 4-byte blocks is hit.
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xffffffff, 0x81F16F39},
        {std::string(4, '\0'), 0, 0x2362F9DE},
        {"\xff\xff\xff\xff", 0, 0x76293B50},
        {"\x21\x43\x65\x87", 0, 0xF55B516B},
        {"\x21\x43\x65", 0, 0x7E4A8634},
        {"\x21\x43", 0, 0xA0F7B07A},
        {"\x21", 0, 0x72661CF4},
        {"a", 0x9747b28c, 0x7FA09EA6},
        {"aaaa", 0x9747b28c, 0x5A97808A},
        {"abc", 0x9747b28c, 0xC84A62DD},
        {"Hello, world!", 0x9747b28c, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747b28c, 0x2FA826CD},
    };
    for (const Case& c : cases) {
        // The hash takes bytes, so the string's chars are viewed as uint8_t.
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(stk::hash_murmur3_32(data, c.bytes.size(), c.seed), c.hash)
            << "input of " << c.bytes.size() << " bytes, seed " << c.seed;
    }
}

TEST(ReplaceAll, Cases) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        std::size_t pos, end;
        const char* expected;
    };
    // Fields are text, from, to, pos and end. An end of 0 runs to the end of the string, and pos 1
    // in the first case keeps the leading quote.
    const Case cases[] = {
        // every quote escaped, also those the lengthening pushed beyond the old length
        {"\"a\"\"\"", "\"", "\\\"", 1, 0, "\"a\\\"\\\"\\\""},
        // `to` contains `from`: terminates and does not replace inside what it inserted
        {"xax", "a", "aa", 0, 0, "xaax"},
        {"aaa", "a", "ba", 0, 0, "bababa"},
        // occurrences starting at or after a non-zero end stay
        {"a-a-a", "a", "b", 0, 2, "b-a-a"},
        {"a-a-a", "a", "b", 0, 3, "b-b-a"},
        {"abc", "x", "y", 0, 0, "abc"},
        {"abc", "", "y", 0, 0, "abc"},
        {"abab", "ab", "", 0, 0, ""},
        {"abab", "ab", "Z", 5, 0, "abab"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        stk::replace_all(text, c.from, c.to, c.pos, c.end);
        EXPECT_EQ(text, c.expected) << "text " << c.text << " from " << c.from;
    }
}

TEST(Snprintf, FormatsCutsAndIgnoresLocale) {
    EXPECT_EQ(stk::snprintf(100, "%d-%s", 42, "x"), "42-x");
    // The first argument caps the length, so 123456 is cut to "123" and 0 gives an empty string.
    EXPECT_EQ(stk::snprintf(3, "%d", 123456), "123");
    EXPECT_EQ(stk::snprintf(0, "%d", 1), "");
    const std::string long_number = stk::snprintf(1000, "%f", 1e200);
    EXPECT_EQ(long_number, std::to_string(1e200));  // 207 characters, more than a small first buffer

    locale_guard german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    // A decimal comma here would mean the locale leaked into the output.
    EXPECT_EQ(stk::snprintf(100, "%f", 0.5), "0.500000");
}

TEST(Append, Integers) {
    std::string text;
    append(text, -7);
    EXPECT_EQ(text, "-7");
    text.clear();
    append(text, 4294967295u);
    EXPECT_EQ(text, "4294967295");
    text.clear();
    append(text, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(text, "18446744073709551615");
    text.clear();
    append(text, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(text, "-9223372036854775808");
    text = "x=";
    append(text, 0);
    append(text, true);
    append(text, false);
    append(text, "ab");
    append(text, std::string("cd"));
    // true and false append as 1 and 0.
    EXPECT_EQ(text, "x=010abcd");

    EXPECT_EQ(int_to_string(std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ(int_to_string(0), "0");
    // Values on both sides of each change in digit count, compared with std::to_string.
    for (int v : {1, 9, 10, 99, 100, 101, 999, 1000, 12345, -12345, 2147483647})
        EXPECT_EQ(int_to_string(v), std::to_string(v));
    EXPECT_STREQ(stk::itostr_unsigned(0), "0");
    EXPECT_STREQ(stk::itostr_signed(-10), "-10");
}

// The exact decimal expansion without trailing zeros, also under a decimal-comma locale.
TEST(Append, FloatingPointIsExactAndLocaleFree) {
    locale_guard german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    // Asserted so the checks below really run under a locale that uses a comma.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    const auto of_double = [](double v) {
        std::string text;
        append(text, v);
        return text;
    };
    const auto of_float = [](float v) {
        std::string text;
        append(text, v);
        return text;
    };
    // The exact binary value of 0.1f, not a rounded 0.1.
    EXPECT_EQ(of_float(0.1f), "0.100000001490116119384765625");
    EXPECT_EQ(of_double(1.5), "1.5");
    EXPECT_EQ(of_double(0.5), "0.5");
    EXPECT_EQ(of_double(100.0), "100");
    EXPECT_EQ(of_double(0.0), "0");
    EXPECT_EQ(of_double(-0.0), "-0");
    EXPECT_EQ(of_double(1e20), "100000000000000000000");
    EXPECT_EQ(of_double(1.0 / 24.0 * 1000.0), "41.66666666666666429819088079966604709625244140625");
    EXPECT_EQ(of_double(std::numeric_limits<double>::infinity()), "inf");
    // The largest double is an integer of 309 digits, written out in full.
    EXPECT_EQ(of_double(std::numeric_limits<double>::max()).size(), 309u);
}

}  // namespace
