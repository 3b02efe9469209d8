#pragma once
// General system helpers: sleeping, dates and time stamps, single Unicode characters, directories.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stk {

// Sleeps the whole seconds of the value; the fraction is dropped (0.5 returns at once).
void sleep_double(double seconds);

// A date as YYYY-MM-DD, MM/DD/YYYY, DD.MM.YYYY, MM/DD/YY, DD.MM.YY or YY-MM-DD to the time stamp of
// 01:00:00 local time that day. Two-digit years below 70 lie in 2000 and later. Fields that the
// layout does not give stay 0 and are normalised like the others.
std::int64_t timestamp_conversion(const std::string& date);

// The time stamp (now when 0) in local time, formatted with strftime; empty when longer than 99.
std::string timestamp_conversion(std::int64_t timestamp, const std::string& format);

// The first run of digits (with an optional '-' in front) among the text's digits and '-'
// characters, every other character read as a blank; `fallback` when there is none, when the
// run is a lone '-' or when it does not fit an int.
int parse_int(const std::string& text, int fallback);

using utf16_units = std::array<std::uint16_t, 2>;
using utf8_bytes = std::array<std::uint8_t, 4>;

// Units not used are 0; a code point that cannot be encoded gives all zeros.
utf16_units unicode_character_to_utf16(std::uint32_t code_point);
utf8_bytes unicode_character_to_utf8(std::uint32_t code_point);

// Decodes one character and moves `ptr` past it. Returns 0 and leaves `ptr` when the first byte
// is no lead byte or the sequence needs more than `bytes_left`. Following bytes are not validated.
std::uint32_t utf8_to_unicode_character(const char*& ptr, std::size_t bytes_left);

// Decodes one character from UTF-16 units (one per wide character) and moves `ptr` past it.
// Returns 0 and leaves `ptr` when nothing is left, or when a high surrogate has no low surrogate after it.
std::uint32_t utf16_to_unicode_character(const wchar_t*& ptr, std::size_t units_left);

// The working directory, or empty when it cannot be read.
std::string current_working_dir();

struct dir_entry {
    std::string name;
    std::string path;  // the listed directory, '/', and the name
    bool is_directory = false;
};

// The entries of a directory except "." and "..", in the order the system gives them; empty when
// the directory cannot be opened.
std::vector<dir_entry> read_dir(std::string path);

}  // namespace stk
