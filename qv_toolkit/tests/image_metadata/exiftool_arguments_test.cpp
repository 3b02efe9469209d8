// The argument lines sent to ExifTool and the tag lines read back.
#include <qv/image/exiftool_arguments.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using qv::exiftool_protocol::argument_line;
using qv::exiftool_protocol::ends_with_line;
using qv::exiftool_protocol::is_tag_name;
using qv::exiftool_protocol::parse_tag_lines;
using qv::exiftool_protocol::undefined_tag_names;

// Each row pairs an argument with the one line expected for it, or with nullopt where it must be
// refused. The rows show three outcomes. An argument with no line feed passes unchanged, even with
// '$' or '@' in it. One with a line feed, CR or backslash is C-escaped behind a "#[CSTR]" prefix,
// with quotes left as they are. One with a line feed followed by '$' or '@', or one holding a NUL
// byte, is refused.
TEST(exiftool_argument_line, passes_every_argument_as_one_line_or_refuses_it) {
    struct row {
        std::string argument;
        std::optional<std::string> line;
    };
    const row rows[] = {
        {"/photos/a.jpg", "/photos/a.jpg"},
        {"-Comment=x=1&y=2", "-Comment=x=1&y=2"},
        {"-Artist=J\xC3\xBCrgen $5 @home", "-Artist=J\xC3\xBCrgen $5 @home"},
        {"/photos/a\n-if\nsystem('x')", "#[CSTR]/photos/a\\n-if\\nsystem('x')"},
        {"-Comment=one\r\ntwo \\n \"q\"", "#[CSTR]-Comment=one\\r\\ntwo \\\\n \"q\""},
        {"-Comment=cost\n$5", std::nullopt},
        {"/photos/a\n@b", std::nullopt},
        {std::string("/photos/a\0b", 11), std::nullopt},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.argument);
        const std::optional<std::string> line = argument_line(r.argument);
        EXPECT_EQ(line, r.line);
        if (line) {
            // Whatever comes back is sent as a single line, so a raw line feed left in it would
            // split the argument in two.
            EXPECT_EQ(line->find('\n'), std::string::npos);
        }
    }
}

// On a plain option line one space is added right after the first '='; for example "-Artist= x"
// becomes "-Artist=  x". Nothing is added to a file path, to an empty value, to a '=' further
// along, or to the escaped form.
TEST(exiftool_argument_line, keeps_the_spaces_a_value_starts_with) {
    // ExifTool drops one space after the '=' of an assignment on a plain line.
    const std::pair<std::string, std::string> rows[] = {
        {"-XPTitle=  two", "-XPTitle=   two"},
        {"-Artist= x", "-Artist=  x"},
        {"-Orientation#= 1", "-Orientation#=  1"},
        {"-Keywords+= k", "-Keywords+=  k"},
        {"-XMP-dc:Title= t", "-XMP-dc:Title=  t"},
        {"-Artist=x = y ", "-Artist=x = y "},
        {"-Artist=", "-Artist="},
        {"/photos/a = b.jpg", "/photos/a = b.jpg"},
        {"-Comment= a\nb", "#[CSTR]-Comment= a\\nb"},  // that form drops nothing
    };
    for (const auto& [argument, line] : rows)
        EXPECT_EQ(argument_line(argument), line) << argument;
}

// The rows show that a name may carry a group prefix with hyphens before a colon and may end in a
// single '#'. Leading or trailing '-', "##", "-#", spaces, line feeds, '<', '+', '=', '@' and the
// empty name are refused.
TEST(exiftool_tag_name, takes_names_and_group_names_but_nothing_that_ExifTool_reads_otherwise) {
    for (const char* good : {"Artist", "Orientation#", "XMP-dc:Creator", "IFD0:Make", "GPSLatitude", "A"})
        EXPECT_TRUE(is_tag_name(good)) << good;
    for (const char* bad : {"", "#", "-if", "Artist-", "Artist<", "Artist+", "Art ist", "Artist\n", "@", "a=b",
                            "Artist##", "Tag-#"})
        EXPECT_FALSE(is_tag_name(bad)) << bad;
}

// Lines not shaped "-Name=value" are skipped, including the count line, the ready line and a
// nameless "-=" line. A later duplicate replaces an earlier one. A trailing CR is dropped, but
// trailing spaces stay.
TEST(exiftool_tag_lines, split_at_the_first_equals_sign_and_keep_the_value_as_it_stands) {
    const qv::metadata_map tags = parse_tag_lines(
        "-Comment=a=b\n"
        "-Query= x=1&y=2 \n"
        "-Empty=\n"
        "-NoEquals\n"
        "   1 image files read\n"
        "-Artist=first\n"
        "-Artist=last\n"
        "- Spaced =v\r\n"
        "-Escaped=one\\ntwo\\\\n\\x1b \n"
        "-=nameless\n"
        "{ready7}\n");
    // Names are trimmed; a value keeps its own spaces and its escapes.
    const qv::metadata_map expected = {
        {"Artist", "last"},     {"Comment", "a=b"}, {"Empty", ""}, {"Escaped", "one\\ntwo\\\\n\\x1b "},
        {"Query", " x=1&y=2 "}, {"Spaced", "v"}};
    EXPECT_EQ(tags, expected);
}

// Only "Tag '...' is not defined" warnings count, with CRLF endings allowed. Other warnings,
// errors and the empty name are ignored.
TEST(exiftool_undefined_names, are_read_from_its_warnings_alone) {
    EXPECT_EQ(undefined_tag_names("Warning: Tag 'Comment1' is not defined\n"
                                  "Warning: Sorry, FileType is not writable\n"
                                  "Warning: Tag 'Raw-profile-type-exif' is not defined\r\n"
                                  "Error: File not found - /proc/self/rotavue-no-such-file.jpg\n"
                                  "Warning: Tag '' is not defined\n"),
              (std::vector<std::string>{"Comment1", "Raw-profile-type-exif"}));
    EXPECT_TRUE(undefined_tag_names("").empty());
}

TEST(exiftool_ready_line, must_be_the_last_whole_line) {
    EXPECT_TRUE(ends_with_line("-A=1\n{ready12}\n", "{ready12}"));
    // Trailing spaces and a CR after the marker still count as the marker's line.
    EXPECT_TRUE(ends_with_line("{ready12}  \r\n", "{ready12}"));
    EXPECT_FALSE(ends_with_line("-A=1\n{ready1}\n", "{ready12}"));
    // The marker has to stand alone on its line, not end a value.
    EXPECT_FALSE(ends_with_line("-Comment=x{ready12}\n", "{ready12}"));
    EXPECT_FALSE(ends_with_line("{ready12}\n-A=1\n", "{ready12}"));
    // A longer marker that starts with the expected one doesn't match.
    EXPECT_FALSE(ends_with_line("{ready123}\n", "{ready12}"));
}

}  // namespace
