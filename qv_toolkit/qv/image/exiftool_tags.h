#pragma once
// ExifTool's tag names that must not be written back into a new file, and the filter that
// removes them from a tag map before a write.
#include <qv/image/metadata.h>

#include <set>
#include <string_view>
#include <vector>

namespace qv::exiftool_data {

// The ExifTool version the tables were generated from, at build time.
extern const std::string_view exiftool_version;
// Tag names that no group of ExifTool can write (computed values, file-system and tool facts),
// in ascending byte order, without duplicates.
extern const std::vector<std::string_view> forbidden_tags;
// Lower-case extensions, without the dot, of the file kinds ExifTool can write.
extern const std::set<std::string_view> writable_file_extensions;
// What ExifTool reports of the file system rather than the picture (dates, permissions, owner,
// links); written back, they would date a new file as its source.
extern const std::vector<std::string_view> filesystem_tags;

// Writable tags that still must not travel into a new file: they describe the old file's
// pixel layout or hold its embedded images.
extern const std::vector<std::string_view> layout_tags;

// ExifTool's placeholder for a binary value it did not print.
bool is_binary_placeholder(std::string_view value);

// Whether ExifTool can write metadata into a file with this suffix (any letter case).
bool can_write_extension(std::string_view suffix);

// The map without the tags listed above, the 17 look tags, binary placeholders, names read with
// the group "System:" or "File:" and, unless `keep_file_tags`, "FileName" and "Directory". Names
// are compared exactly, as they stand.
metadata_map remove_nonwriteable_tags(const metadata_map& tags, bool keep_file_tags);

}  // namespace qv::exiftool_data
