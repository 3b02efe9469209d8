#pragma once
// The names of a whole-file writer's temporary files, made and recognised in one place so that
// the two cannot drift apart. The files of one writer share its token, "<process id>-<sixteen
// lower-case hexadecimal digits>":
//   ".qv-writing-<token><suffix>"                 the new file; suffix: the target's, or none
//   ".qv-writing-<token><suffix>_exiftool_tmp"    ExifTool's temporary file beside it
//   ".qv-writing-<token>-lock"                    the file the writer holds its lock on
// Any other name, however alike, is the user's.
#include <cstdint>
#include <string>
#include <string_view>

namespace stk::whole_file_names {

struct writer_names {
    std::string file;
    std::string lock;
};

// The names of a writer's files for a target with `suffix` (suffix_of).
writer_names make(long process_id, std::uint64_t random, std::string_view suffix);

// The name of ExifTool's temporary file beside the file `file` (a name or a path).
std::string exiftool_file_of(std::string_view file);

// The target's suffix with its dot when it has a short one (tools tell the file's type by it),
// else none.
std::string suffix_of(std::string_view path);

// A name taken apart: the writer's token, and whether it is the writer's lock file. An empty
// token: not a name of ours.
struct parsed_name {
    std::string_view token;
    bool lock = false;
};
parsed_name parse(std::string_view name);

}  // namespace stk::whole_file_names
