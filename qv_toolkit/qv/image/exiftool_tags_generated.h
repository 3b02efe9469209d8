#pragma once
// What the build writes from the installed ExifTool (exiftool_tags_generate.pl): NUL-separated
// names in byte order. Read them through <qv/image/exiftool_tags.h>.
#include <cstddef>

namespace qv::exiftool_data::generated {

extern const char exiftool_version[];
extern const std::size_t forbidden_tag_count;
extern const char forbidden_tag_text[];
extern const std::size_t writable_extension_count;
extern const char writable_extension_text[];

}  // namespace qv::exiftool_data::generated
