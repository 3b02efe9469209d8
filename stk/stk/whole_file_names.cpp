/*
 * Builds and recognises the names of a writer's files. make prints the token as the process id in
 * decimal, a dash and the random value as sixteen zero-padded lower-case hexadecimal digits, after
 * whole_file_marker. parse undoes this in three steps: the marker, then token_length, then the
 * ending. suffix_of and is_suffix share the limit longest_suffix, so a suffix that suffix_of
 * returns passes is_suffix.
 */
#include <stk/whole_file_names.h>

#include <stk/whole_file.h>

#include <cinttypes>
#include <cstdio>

namespace stk::whole_file_names {

namespace {

constexpr std::size_t random_digits = 16;
constexpr std::size_t longest_process_id = 10;
constexpr std::size_t longest_suffix = 17;  // with its dot
constexpr std::string_view lock_ending = "-lock";
constexpr std::string_view exiftool_ending = "_exiftool_tmp";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_lower_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

bool is_suffix(std::string_view text) {
    return text.empty() ||
           (text[0] == '.' && text.size() <= longest_suffix && text.find_first_of("./", 1) == std::string_view::npos);
}

bool ends_with(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The length of the token at the start of `text` ("<process id>-<random>"), or 0.
std::size_t token_length(std::string_view text) {
    std::size_t digits = 0;
    // The loop may count one digit past longest_process_id, so eleven digits are seen as too many
    // rather than cut to ten.
    while (digits < text.size() && digits <= longest_process_id && is_digit(text[digits]))
        ++digits;
    // A leading zero is rejected because "%ld" never prints one for a positive id.
    if (digits == 0 || digits > longest_process_id || text[0] == '0')
        return 0;
    // For example, process id 1234 gives 4 + 1 + 16 = 21 characters.
    const std::size_t length = digits + 1 + random_digits;
    if (text.size() < length || text[digits] != '-')
        return 0;
    for (std::size_t i = digits + 1; i < length; ++i)
        if (!is_lower_hex(text[i]))
            return 0;
    return length;
}

}  // namespace

writer_names make(long process_id, std::uint64_t random, std::string_view suffix) {
    char token[64];
    // The buffer of 64 characters holds any long in decimal, the dash and sixteen digits.
    std::snprintf(token, sizeof token, "%ld-%016" PRIx64, process_id, random);
    const std::string start = std::string(whole_file_marker) + token;
    return {start + std::string(suffix), start + std::string(lock_ending)};
}

std::string exiftool_file_of(std::string_view file) {
    return std::string(file) + std::string(exiftool_ending);
}

std::string suffix_of(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder's name.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
        path.size() - dot > longest_suffix)
        return {};
    return std::string(path.substr(dot));
}

parsed_name parse(std::string_view name) {
    if (name.substr(0, whole_file_marker.size()) != whole_file_marker)
        return {};
    const std::string_view rest = name.substr(whole_file_marker.size());
    const std::size_t length = token_length(rest);
    if (length == 0)
        return {};
    const std::string_view token = rest.substr(0, length);
    const std::string_view ending = rest.substr(length);
    if (ending == lock_ending)
        return {token, true};
    // For example, ".jpg_exiftool_tmp" loses its thirteen-character ending and leaves ".jpg". An
    // empty ending, a new file with no suffix, also passes.
    if (is_suffix(ending) ||
        (ends_with(ending, exiftool_ending) && is_suffix(ending.substr(0, ending.size() - exiftool_ending.size()))))
        return {token, false};
    return {};
}

}  // namespace stk::whole_file_names
