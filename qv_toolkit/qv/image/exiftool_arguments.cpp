#include <qv/image/exiftool_arguments.h>

#include <cctype>

namespace qv::exiftool_protocol {

namespace {

bool is_name_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls `visit` with every line of `text`, without its line feed.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// Where the value of a tag assignment ("-Name=Value", also "+=", "-=", "<=") starts; npos for
// any other argument. ExifTool's own pattern: '-', name characters, an optional '#', white
// space, an optional '+', '-' or '<', then '='.
std::size_t assigned_value_start(std::string_view argument) {
    if (argument.empty() || argument.front() != '-')
        return std::string_view::npos;
    std::size_t at = 1;
    while (at < argument.size() && (is_name_character(argument[at]) || argument[at] == '-' || argument[at] == ':'))
        ++at;
    if (at == 1)
        return std::string_view::npos;
    if (at < argument.size() && argument[at] == '#')
        ++at;
    while (at < argument.size() && std::isspace(static_cast<unsigned char>(argument[at])))
        ++at;
    if (at < argument.size() && (argument[at] == '+' || argument[at] == '-' || argument[at] == '<'))
        ++at;
    return at < argument.size() && argument[at] == '=' ? at + 1 : std::string_view::npos;
}

}  // namespace

std::optional<std::string> argument_line(std::string_view argument) {
    if (argument.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (argument.find_first_of("\r\n") == std::string_view::npos) {
        // ExifTool takes one space after the '=' of an assignment for decoration and drops it:
        // a value that starts with a space is given one more.
        const std::size_t value = assigned_value_start(argument);
        if (value < argument.size() && argument[value] == ' ')
            return std::string(argument.substr(0, value)) + " " + std::string(argument.substr(value));
        return std::string(argument);
    }
    // ExifTool 12.57 puts a backslash before every '$' and '@' of a "#[CSTR]" line.
    if (argument.find_first_of("$@") != std::string_view::npos)
        return std::nullopt;
    std::string line = "#[CSTR]";
    for (const char c : argument) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c; break;
        }
    }
    return line;
}

bool is_tag_name(std::string_view name) {
    if (!name.empty() && name.back() == '#')
        name.remove_suffix(1);
    if (name.empty() || !is_name_character(name.front()) || !is_name_character(name.back()))
        return false;
    for (const char c : name)
        if (!is_name_character(c) && c != '-' && c != ':')
            return false;
    return true;
}

metadata_map parse_tag_lines(std::string_view answer) {
    metadata_map tags;
    for_each_line(answer, [&tags](std::string_view line) {
        if (line.empty() || line.front() != '-')
            return;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return;
        const std::string_view name = trimmed(line.substr(1, equals - 1));
        if (name.empty())
            return;
        // The value as it stands: escaped, it holds no line break, and spaces at its ends are its own.
        std::string_view value = line.substr(equals + 1);
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        tags[std::string(name)] = std::string(value);
    });
    return tags;
}

std::vector<std::string> undefined_tag_names(std::string_view errors) {
    static constexpr std::string_view before = "Warning: Tag '", after = "' is not defined";
    std::vector<std::string> names;
    for_each_line(errors, [&names](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > before.size() + after.size() && line.substr(0, before.size()) == before &&
            line.substr(line.size() - after.size()) == after)
            names.emplace_back(line.substr(before.size(), line.size() - before.size() - after.size()));
    });
    return names;
}

bool ends_with_line(std::string_view text, std::string_view line) {
    text = trimmed(text);
    if (text.size() < line.size() || text.substr(text.size() - line.size()) != line)
        return false;
    return text.size() == line.size() || text[text.size() - line.size() - 1] == '\n';
}

}  // namespace qv::exiftool_protocol
