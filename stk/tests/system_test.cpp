/*
 * Tests the helpers of stk/system.h: timestamp parsing and formatting, integer parsing, Unicode
 * encoding and decoding one character at a time, directory listing, the working directory and
 * sleeping. The timestamp cases run in a fixture that pins TZ to UTC and restores it afterwards.
 * The directory cases run in a fixture that builds a scratch tree of files and symlinks.
 */
#include <stk/system.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Dates are read in local time; the cases pin it to UTC.
class Timestamp : public ::testing::Test {
protected:
    void SetUp() override {
        // The old TZ is kept only if it was set, so TearDown can tell restoring it apart from
        // unsetting it.
        if (const char* tz = std::getenv("TZ"))
            saved_tz = tz, had_tz = true;
        setenv("TZ", "UTC", 1);
        // tzset makes the C library reread TZ; setenv alone doesn't change what local-time
        // conversions use.
        tzset();
    }
    void TearDown() override {
        if (had_tz)
            setenv("TZ", saved_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static std::string day_of(const std::string& date) {
        // Round trip: parse the date to seconds, then format them back in local time (now UTC),
        // showing which day and hour the parse chose.
        return stk::timestamp_conversion(stk::timestamp_conversion(date), "%Y-%m-%d %H:%M:%S");
    }

private:
    std::string saved_tz;
    bool had_tz = false;
};

TEST_F(Timestamp, EveryLayoutGivesOneInTheMorningOfThatDay) {
    EXPECT_EQ(stk::timestamp_conversion("2018-03-07"), 1520384400);  // 2018-03-07 01:00:00 UTC
    const struct {
        const char* date;
        const char* day;
    } cases[] = {
        {"2018-03-07", "2018-03-07 01:00:00"}, {"03/07/2018", "2018-03-07 01:00:00"},
        {"07.03.2018", "2018-03-07 01:00:00"}, {"03/07/18", "2018-03-07 01:00:00"},
        {"07.03.18", "2018-03-07 01:00:00"},   {"18-03-07", "2018-03-07 01:00:00"},
        {"07.03.69", "2069-03-07 01:00:00"},   {"07.03.70", "1970-03-07 01:00:00"},
        {"2018-09-31", "2018-10-01 01:00:00"},  // normalised into the next month
        {"abcdefgh", "1999-11-30 01:00:00"},    // eight characters, no layout: day 0 of month 0 of 2000
    };
    for (const auto& c : cases)
        EXPECT_EQ(day_of(c.date), c.day) << c.date;
}

TEST_F(Timestamp, FormattingLimitsAndNow) {
    EXPECT_EQ(stk::timestamp_conversion(1520384400, "%d.%m.%Y"), "07.03.2018");
    // A 99-character result fits, but a 100-character one yields an empty string, not a cut one.
    EXPECT_EQ(stk::timestamp_conversion(1520384400, std::string(99, 'x')), std::string(99, 'x'));
    EXPECT_EQ(stk::timestamp_conversion(1520384400, std::string(100, 'x')), "");
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // A timestamp of 0 formats the current time, so the year must match now's year, read through
    // gmtime because TZ is UTC.
    EXPECT_EQ(stk::timestamp_conversion(0, "%Y"), std::to_string(1900 + utc.tm_year));
}

TEST(ParseInt, Cases) {
    // The cases show the scan. Non-digits are skipped until the first sign or digit. A sign not
    // directly followed by a digit gives the fallback ("--3", " - 4", "a-"). Parsing stops at the
    // next non-digit, and values outside int give the fallback.
    const struct {
        const char* text;
        int fallback;
        int expected;
    } cases[] = {
        {"42", 0, 42},       {"-7", 0, -7},        {"abc", 9, 9},           {"", 9, 9},
        {"a1b2", 0, 1},      {"12-5", 0, 12},      {"v-12x", 0, -12},       {"+5", 0, 5},
        {"-", 5, 5},         {"--3", 5, 5},        {" - 4", 3, 3},          {"a-", 8, 8},
        {"2147483647", 0, 2147483647},             {"-2147483648", 0, -2147483647 - 1},
        {"2147483648", 3, 3},                      {"99999999999999999999", 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stk::parse_int(c.text, c.fallback), c.expected) << '"' << c.text << '"';
}

TEST(Unicode, EncodingTables) {
    using u16 = stk::utf16_units;
    using u8 = stk::utf8_bytes;
    // Each row sits on one side of a point where the encoded length changes. Lone surrogates give
    // {0,0} in UTF-16 but still three UTF-8 bytes, and values past 0x10FFFF give zeros in both.
    const struct {
        std::uint32_t code_point;
        u16 utf16;
        u8 utf8;
    } cases[] = {
        {0x41, {0x41, 0}, {0x41, 0, 0, 0}},
        {0x7F, {0x7F, 0}, {0x7F, 0, 0, 0}},
        {0x80, {0x80, 0}, {0xC2, 0x80, 0, 0}},
        {0x7FF, {0x7FF, 0}, {0xDF, 0xBF, 0, 0}},
        {0x800, {0x800, 0}, {0xE0, 0xA0, 0x80, 0}},
        {0xD7FF, {0xD7FF, 0}, {0xED, 0x9F, 0xBF, 0}},
        {0xD800, {0, 0}, {0xED, 0xA0, 0x80, 0}},
        {0xDC00, {0, 0}, {0xED, 0xB0, 0x80, 0}},
        {0xE000, {0xE000, 0}, {0xEE, 0x80, 0x80, 0}},
        {0xFFFF, {0xFFFF, 0}, {0xEF, 0xBF, 0xBF, 0}},
        {0x10000, {0xD800, 0xDC00}, {0xF0, 0x90, 0x80, 0x80}},
        {0x1F600, {0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
        {0x10FFFF, {0xDBFF, 0xDFFF}, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, {0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stk::unicode_character_to_utf16(c.code_point), c.utf16) << std::hex << c.code_point;
        EXPECT_EQ(stk::unicode_character_to_utf8(c.code_point), c.utf8) << std::hex << c.code_point;
    }
}

TEST(Unicode, DecodingMovesPastOneCharacter) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A, e acute, euro, smiley
    const char* ptr = text.data();
    std::vector<std::uint32_t> decoded;
    while (ptr < text.data() + text.size())
        decoded.push_back(stk::utf8_to_unicode_character(ptr, text.data() + text.size() - ptr));
    EXPECT_EQ(decoded, (std::vector<std::uint32_t>{0x41, 0xE9, 0x20AC, 0x1F600}));

    const std::wstring units = {L'A', wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xE000)};
    const wchar_t* wide = units.data();
    decoded.clear();
    while (wide < units.data() + units.size())
        decoded.push_back(stk::utf16_to_unicode_character(wide, units.data() + units.size() - wide));
    EXPECT_EQ(decoded, (std::vector<std::uint32_t>{0x41, 0x1F600, 0xE000}));
}

// Each case gives too few units for its character, a bad lead byte or an unpaired surrogate. Each
// returns 0 and leaves the pointer where it was, even a valid "A" with 0 left.
TEST(Unicode, BadOrShortInputGivesZeroAndLeavesThePointer) {
    const struct {
        std::string bytes;
        std::size_t left;
    } utf8_cases[] = {
        {"\xE2\x82\xAC", 2},  // three-byte sequence, two bytes left
        {"\xF0\x9F\x98\x80", 3},
        {"\x80", 1},  // continuation byte first
        {"\xF8\x80\x80\x80\x80", 5},
        {"A", 0},
    };
    for (const auto& c : utf8_cases) {
        const char* ptr = c.bytes.data();
        EXPECT_EQ(stk::utf8_to_unicode_character(ptr, c.left), 0u);
        EXPECT_EQ(ptr, c.bytes.data());
    }
    const struct {
        std::wstring units;
        std::size_t left;
    } utf16_cases[] = {
        {{wchar_t(0xD83D)}, 1},                 // high surrogate at the end
        {{wchar_t(0xD83D), L'x'}, 2},           // high surrogate without its low one
        {{wchar_t(0xD83D), wchar_t(0xD83D)}, 2},
        {{L'x'}, 0},
    };
    for (const auto& c : utf16_cases) {
        const wchar_t* ptr = c.units.data();
        EXPECT_EQ(stk::utf16_to_unicode_character(ptr, c.left), 0u);
        EXPECT_EQ(ptr, c.units.data());
    }
}

class ReadDir : public ::testing::Test {
protected:
    void SetUp() override {
        // Named by process id so concurrent runs get separate trees; remove_all first clears what
        // an aborted run left behind.
        root = fs::temp_directory_path() / ("stk_read_dir_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        std::ofstream(root / "a.txt") << "a";
        std::ofstream(root / "back\\slash") << "b";
        fs::create_symlink(root / "sub", root / "link_to_sub");
        fs::create_symlink(root / "missing", root / "dangling");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

TEST_F(ReadDir, ListsEntriesWithPathsAndKinds) {
    ::testing::internal::CaptureStderr();
    auto entries = stk::read_dir(root.string() + "/");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Sorted by name because the listing order is not fixed.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    const std::string dir = root.string();
    const struct {
        const char* name;
        bool is_directory;
    } expected[] = {{"a.txt", false}, {"back\\slash", false}, {"dangling", false}, {"link_to_sub", true}, {"sub", true}};
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].path, dir + "/" + expected[i].name);
        EXPECT_EQ(entries[i].is_directory, expected[i].is_directory) << expected[i].name;
    }
    EXPECT_THAT(errors, ::testing::StartsWith("The following error occurred with " + dir + "/dangling: "));
}

TEST_F(ReadDir, UnopenableDirectoriesGiveNothingAndTheRootKeepsOneSlash) {
    EXPECT_TRUE(stk::read_dir((root / "absent").string()).empty());
    EXPECT_TRUE(stk::read_dir((root / "a.txt").string()).empty());
    EXPECT_TRUE(stk::read_dir("").empty());

    const auto top = stk::read_dir("/");
    ASSERT_FALSE(top.empty());
    for (const auto& entry : top)
        EXPECT_EQ(entry.path, "/" + entry.name);
}

TEST(System, WorkingDirectoryAndWholeSecondSleeps) {
    EXPECT_EQ(stk::current_working_dir(), fs::current_path().string());

    const auto before = std::chrono::steady_clock::now();
    // Only a full second is required, so the check holds whether 1.9 is slept in whole or cut to
    // 1.
    stk::sleep_double(1.9);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

}  // namespace
