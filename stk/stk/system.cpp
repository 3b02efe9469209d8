/*
 * Free helpers: whole-second sleeping, conversion between date text and Unix timestamps through
 * the C time library, lenient integer parsing, single-character UTF-8 and UTF-16 encoding and
 * decoding, and the working directory and directory listing. The decoders take the pointer by
 * reference and advance it past the character only when one is decoded, so callers step through a
 * buffer with them.
 */
#include <stk/system.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stk {
namespace {

// Deleter for unique_ptr, so the directory stream is closed on every return from read_dir.
struct directory_closer {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

// Sleeps whole seconds only: 2.7 sleeps 2 s, anything under 1 returns at once, and the count is
// capped at 1e9.
void sleep_double(double seconds) {
    if (!(seconds >= 1.0))
        return;  // also NaN
    const double whole = std::floor(std::min(seconds, 1e9));
    std::this_thread::sleep_for(std::chrono::seconds(static_cast<std::int64_t>(whole)));
}

// Accepts yyyy-mm-dd, mm/dd/yyyy, dd.mm.yyyy and the eight-character mm/dd/yy, dd.mm.yy and
// yy-mm-dd; any other text leaves the fields at zero. mktime reads the date as 01:00 local
// standard time.
std::int64_t timestamp_conversion(const std::string& date) {
    const auto field = [&date](std::size_t position, std::size_t length) {
        return parse_int(date.substr(position, length), 0);
    };
    // Called only for lengths 8 and 10, so indices 2 and 5 exist.
    const auto separators_are = [&date](char separator) { return date[2] == separator && date[5] == separator; };

    int day = 0;
    int month = 0;
    int year = 0;
    if (date.size() == 10) {
        if (date[4] == '-' && date[7] == '-') {
            year = field(0, 4), month = field(5, 2), day = field(8, 2);
        } else if (separators_are('/')) {
            month = field(0, 2), day = field(3, 2), year = field(6, 4);
        } else if (separators_are('.')) {
            day = field(0, 2), month = field(3, 2), year = field(6, 4);
        }
    } else if (date.size() == 8) {
        int short_year = 0;
        if (separators_are('/')) {
            month = field(0, 2), day = field(3, 2), short_year = field(6, 2);
        } else if (separators_are('.')) {
            day = field(0, 2), month = field(3, 2), short_year = field(6, 2);
        } else if (separators_are('-')) {
            short_year = field(0, 2), month = field(3, 2), day = field(6, 2);
        }
        // Two-digit years pivot at 70: 69 becomes 2069, 70 becomes 1970.
        year = short_year < 70 ? 2000 + short_year : 1900 + short_year;
    }

    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 1;
    local.tm_isdst = 0;
    return static_cast<std::int64_t>(std::mktime(&local));
}

std::string timestamp_conversion(std::int64_t timestamp, const std::string& format) {
    // Zero stands for the current time.
    const std::time_t moment = timestamp == 0 ? std::time(nullptr) : static_cast<std::time_t>(timestamp);
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return {};
    char text[100];
    // strftime yields 0 when the result and its terminator do not fit in 100 bytes, so such a
    // format returns an empty string.
    const std::size_t length = std::strftime(text, sizeof(text), format.c_str(), &local);
    return std::string(text, length);
}

// Each character other than a digit or '-' becomes a space, then from_chars reads from the first
// non-space. So "x12y" and "12-3" give 12, while "abc" or an out-of-range number gives fallback.
int parse_int(const std::string& text, int fallback) {
    std::string copy = text;
    for (char& c : copy)
        if (c != '-' && (c < '0' || c > '9'))
            c = ' ';
    const std::size_t first = copy.find_first_not_of(' ');
    if (first == std::string::npos)
        return fallback;
    int value = 0;
    const auto [end, error] = std::from_chars(copy.data() + first, copy.data() + copy.size(), value);
    static_cast<void>(end);
    return error == std::errc() ? value : fallback;
}

// Code points below 0x10000 outside the surrogate range become one unit with a 0 second unit, and
// higher ones become a surrogate pair. For example, U+1F600 has offset 0xF600 and gives 0xD83D and
// 0xDE00. Surrogates and values past 0x10FFFF give {0, 0}.
utf16_units unicode_character_to_utf16(std::uint32_t code_point) {
    if (code_point < 0xD800 || (code_point >= 0xE000 && code_point <= 0xFFFF))
        return {static_cast<std::uint16_t>(code_point), 0};
    if (code_point >= 0x10000 && code_point <= 0x10FFFF) {
        const std::uint32_t offset = code_point - 0x10000;
        return {static_cast<std::uint16_t>(0xD800 + (offset >> 10)), static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF))};
    }
    return {0, 0};
}

// Unused trailing bytes are 0. For example, U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 |
// 0x29).
utf8_bytes unicode_character_to_utf8(std::uint32_t code_point) {
    const auto byte = [](std::uint32_t value) { return static_cast<std::uint8_t>(value); };
    const auto continuation = [&byte](std::uint32_t bits) { return byte(0x80 | (bits & 0x3F)); };
    if (code_point < 0x80)
        return {byte(code_point), 0, 0, 0};
    if (code_point < 0x800)
        return {byte(0xC0 | (code_point >> 6)), continuation(code_point), 0, 0};
    if (code_point < 0x10000)
        return {byte(0xE0 | (code_point >> 12)), continuation(code_point >> 6), continuation(code_point), 0};
    if (code_point <= 0x10FFFF)
        return {byte(0xF0 | (code_point >> 18)), continuation(code_point >> 12), continuation(code_point >> 6),
                continuation(code_point)};
    return {0, 0, 0, 0};
}

// Returns 0 without moving ptr on empty input, on a lead byte that starts no sequence, or on a
// sequence longer than bytes_left. A real NUL also returns 0 but advances ptr, so callers tell the
// cases apart by the pointer.
std::uint32_t utf8_to_unicode_character(const char*& ptr, std::size_t bytes_left) {
    if (bytes_left == 0)
        return 0;
    const auto lead = static_cast<std::uint8_t>(ptr[0]);
    if (lead < 0x80) {
        ++ptr;
        return lead;
    }
    std::size_t following = 0;
    std::uint32_t code_point = 0;
    if ((lead & 0xE0) == 0xC0)
        following = 1, code_point = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        following = 2, code_point = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        following = 3, code_point = lead & 0x07;
    else
        return 0;
    if (following + 1 > bytes_left)
        return 0;
    for (std::size_t i = 1; i <= following; ++i)
        code_point = (code_point << 6) | (static_cast<std::uint8_t>(ptr[i]) & 0x3F);
    ptr += following + 1;
    return code_point;
}

std::uint32_t utf16_to_unicode_character(const wchar_t*& ptr, std::size_t units_left) {
    const auto is_high = [](std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto is_low = [](std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    if (units_left == 0)
        return 0;
    const auto first = static_cast<std::uint32_t>(ptr[0]);
    if (!is_high(first)) {
        ++ptr;
        return first;
    }
    if (units_left < 2)
        return 0;
    const auto second = static_cast<std::uint32_t>(ptr[1]);
    if (!is_low(second))
        return 0;  // ill-formed input is refused like truncated input, not a fatal invariant
    ptr += 2;
    // Example: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
}

std::string current_working_dir() {
    // getcwd with a null buffer allocates one sized to the path, which the unique_ptr releases
    // with free; failure gives an empty string.
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    return path ? std::string(path.get()) : std::string();
}

std::vector<dir_entry> read_dir(std::string path) {
    // One trailing '/' goes; the root keeps its own so that it still opens, and prefixes "/name".
    const bool root = path == "/";
    if (!root && !path.empty() && path.back() == '/')
        path.pop_back();
    const std::string prefix = root ? std::string() : path;
    const std::unique_ptr<DIR, directory_closer> dir(::opendir(path.c_str()));
    std::vector<dir_entry> entries;
    // A directory that cannot be opened gives an empty list.
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Each path is prefix + "/" + name, so "/tmp/" lists "/tmp/a".
        dir_entry listed{name, prefix + "/" + name, false};
        struct stat status {};
        // stat follows symbolic links, so a link to a directory counts as a directory. When stat
        // fails, the error is printed and the entry's d_type decides.
        if (::stat(listed.path.c_str(), &status) == 0) {
            listed.is_directory = S_ISDIR(status.st_mode);
        } else {
            std::perror(("The following error occurred with " + listed.path).c_str());
            listed.is_directory = entry->d_type == DT_DIR;
        }
        entries.push_back(std::move(listed));
    }
    return entries;
}

}  // namespace stk
