// The tag tables generated from the installed ExifTool, and the writable-tag filter.
#include "metadata_fixtures.h"

#include <qv/image/exiftool.h>
#include <qv/image/exiftool_tags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace data = qv::exiftool_data;

// The names of one section of ExifTool's list output; a section is headed by an unindented line.
std::set<std::string> listed(const char* option, const std::string& heading) {
    // Runs the ExifTool command line with the one option and walks its output line by line.
    std::istringstream lines(metadata_fixtures::exiftool_cli({QString::fromLatin1(option)}));
    std::set<std::string> names;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        // An unindented non-empty line is a heading: it opens the section only when it equals
        // `heading` exactly and closes it otherwise, and the heading itself adds no names; an
        // empty line changes nothing.
        if (!line.empty() && line.front() != ' ') {
            inside = line == heading;
            continue;
        }
        std::istringstream words(line);
        // Testing `inside` in the loop condition means lines outside the section add nothing; an
        // indented line may hold several names separated by spaces.
        for (std::string word; inside && words >> word;)
            names.insert(word);
    }
    // The set sorts the names and drops repeats, so a name listed twice counts once.
    return names;
}

TEST(exiftool_tag_tables, match_the_installed_exiftool) {
    // `-ver` prints the version followed by a newline, so the generated version gets one appended
    // before comparing.
    EXPECT_EQ(std::string(data::exiftool_version) + "\n", metadata_fixtures::exiftool_cli({"-ver"}));

    // The tags that can be read but not written are all available tags minus the writable ones;
    // that difference is what the forbidden table must hold.
    const std::set<std::string> writable = listed("-listw", "Writable tags:");
    const std::set<std::string> all = listed("-list", "Available tags:");
    std::set<std::string> expected;
    std::set_difference(all.begin(), all.end(), writable.begin(), writable.end(),
                        std::inserter(expected, expected.end()));
    // Building a set from the table drops duplicates, which is why the size check below can detect
    // them.
    const std::set<std::string> table(data::forbidden_tags.begin(), data::forbidden_tags.end());
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(table == expected);
    // `std::is_sorted` compares strings byte by byte, so every upper-case first letter sorts
    // before every lower-case one, which the front and back checks confirm.
    EXPECT_TRUE(std::is_sorted(data::forbidden_tags.begin(), data::forbidden_tags.end()));
    EXPECT_EQ(table.size(), data::forbidden_tags.size()) << "duplicates";
    EXPECT_EQ(data::forbidden_tags.front(), "A100DataOffset");
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(data::forbidden_tags.back().front())));

    // Tags that are only read (computed values, file facts) must be listed; the writable ones
    // below must not be.
    for (const char* name : {"Aperture", "ShutterSpeed", "Megapixels", "FileSize", "FileType", "MIMEType",
                             "ExifToolVersion", "Warning", "ProfileDescription", "CurrentIPTCDigest"})
        EXPECT_TRUE(table.count(name)) << name;
    for (const char* name : {"Artist", "Orientation", "Make", "Model", "DateTimeOriginal", "ImageWidth",
                             "ExifImageWidth", "Software", "FileModifyDate", "FileName", "Directory", "ICC_Profile"})
        EXPECT_FALSE(table.count(name)) << name;

    for (const char* extension : {"jpg", "jpeg", "png", "tif", "tiff", "dng"})
        EXPECT_TRUE(data::writable_file_extensions.count(extension)) << extension;
    EXPECT_FALSE(data::writable_file_extensions.count("bmp"));
    // The extension set holds lower-case names, yet an upper-case extension must still be
    // accepted.
    EXPECT_TRUE(data::can_write_extension("JPG"));
}

TEST(exiftool_tag_filter, removes_what_must_not_be_written_into_a_new_file) {
    struct row {
        const char* name;
        const char* value;
        bool kept;
        bool kept_with_file_tags;
    };
    // `kept_with_file_tags` differs from `kept` only for FileName and Directory. The rows also
    // expect case-sensitive matching ("artist" is kept), a group prefix to let IFD0:FileSize pass
    // while System: and File: dates are still dropped, and "LookalikeTag" to survive while the
    // Look… names go.
    const row rows[] = {
        {"Artist", "Ann", true, true},
        {"Orientation", "Rotate 90 CW", true, true},
        {"ExifImageWidth", "1200", true, true},
        {"LookalikeTag", "x", true, true},
        {"artist", "lower case is another name", true, true},
        {"IFD0:FileSize", "group names pass", true, true},
        {"FileSize", "12 kB", false, false},
        {"Aperture", "2.8", false, false},
        {"LookName", "x", false, false},
        {"OverrideLookVignette", "x", false, false},
        {"LookHeadName", "x", false, false},
        {"FileName", "a.jpg", false, true},
        {"Directory", "/photos", false, true},
        // The file system's facts: a new file is dated and permitted as it is written.
        {"FileModifyDate", "2019:05:04 10:00:00+02:00", false, false},
        {"FileAccessDate", "2019:05:04 10:00:00+02:00", false, false},
        {"FileInodeChangeDate", "2019:05:04 10:00:00+02:00", false, false},
        {"FileCreateDate", "2019:05:04 10:00:00+02:00", false, false},
        {"FilePermissions", "-rw-------", false, false},
        {"System:FileModifyDate", "2019:05:04 10:00:00+02:00", false, false},
        {"File:FileModifyDate", "2019:05:04 10:00:00+02:00", false, false},
        {"DateTimeOriginal", "2019:05:04 10:00:00", true, true},
        {"ThumbnailOffset", "1234", false, false},
        {"ThumbnailImage", "(Binary data 5120 bytes, use -b option to extract)", false, false},
        {"PreviewImage", "(Binary data 9 bytes, use -b option to extract)", false, false},
        {"MakerNoteUnknown", "(Binary data 64 bytes, use -b option to extract)", false, false},
        {"ImageWidth", "6000", false, false},
        {"ImageHeight", "4000", false, false},
        {"BitsPerSample", "8", false, false},
        {"PhotometricInterpretation", "BlackIsZero", false, false},
    };
    // The row names are distinct, so each row gets its own entry in the map.
    qv::metadata_map tags;
    for (const row& r : rows)
        tags[r.name] = r.value;
    // The copy shows that the filter returns a new map and leaves its argument unchanged.
    const qv::metadata_map before = tags;

    for (const bool keep_file_tags : {false, true}) {
        const qv::metadata_map kept = qv::exiftool::remove_nonwriteable_tags(tags, keep_file_tags);
        for (const row& r : rows)
            EXPECT_EQ(kept.count(r.name) == 1, keep_file_tags ? r.kept_with_file_tags : r.kept)
                << r.name << " keep_file_tags " << keep_file_tags;
    }
    EXPECT_EQ(tags, before);
    // An empty input gives an empty result.
    EXPECT_TRUE(qv::exiftool::remove_nonwriteable_tags({}, false).empty());
}

}  // namespace
