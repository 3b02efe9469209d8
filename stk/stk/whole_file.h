#pragma once
// Files written whole. Every file the program writes for the user goes first to a new file of a
// unique temporary name in the target's own folder, every write checked through close, and is
// then renamed over the target. rename(2) replaces a link that stands at the target instead of
// following it, and a write that fails, or a process killed half-way, leaves the old file as it
// was. The temporary name keeps the target's suffix at its end, so a tool that tells file types by
// their suffix (ExifTool) can write into the temporary file before it takes the target's place.
//
// Temporary names are of one exact form (whole_file_names.h): a fixed marker, the writer's process
// id and a random part, and the target's suffix. For as long as it writes, the writer holds a lock
// on a lock file of its own beside the new file. Before a new temporary file is made, the folder's
// leftovers of writers that have ended (a killed export, and ExifTool's own temporary file beside
// ours) are removed; nothing else in the folder is touched, and never a live writer's files, also
// those of another instance in another process-id namespace or on another host sharing the folder.
#include <string>
#include <string_view>

namespace stk {

// The start of every temporary name: ".qv-writing-<process id>-<16 hex digits>[.<target's suffix>]".
inline constexpr std::string_view whole_file_marker = ".qv-writing-";

class whole_file {
public:
    // Makes the temporary file for `target` (a path in the file system's encoding). is_open()
    // tells whether that worked, error() why not.
    explicit whole_file(std::string target);
    // Removes the temporary file unless it was committed.
    ~whole_file();
    whole_file(const whole_file&) = delete;
    whole_file& operator=(const whole_file&) = delete;

    bool is_open() const { return descriptor_ >= 0; }
    const std::string& target() const { return target_; }
    // Where the bytes go until commit, for a tool that writes the file by its name.
    const std::string& temporary_path() const { return temporary_; }

    // Each is false once anything failed; the first failure is kept in error().
    bool write(std::string_view bytes);
    // Closes the temporary file; false when not every byte reached the file system (the close
    // result counts too). Needed before another program writes the file by its name.
    bool close();
    // Closes when still open and renames the temporary file over the target.
    bool commit();

    enum class new_file { made, name_taken, failed };
    // Closes when still open and gives the file the target's name only where nothing has that
    // name yet (a hard link, or on a file system without them a rename that replaces nothing):
    // never replaces a file or a link. name_taken when something has the name (a later call can
    // try no other name: make a new writer for it).
    new_file commit_as_new();

    bool ok() const { return error_.empty(); }
    // Why the first failing step failed, in the system's words; empty while all went well.
    const std::string& error() const { return error_; }

private:
    bool fail(std::string why);
    // Removes what is left of the writer's files (ExifTool's temporary file of one that failed),
    // then the lock file, and lets go of the lock.
    void end_writing();

    std::string target_;
    std::string temporary_;
    std::string lock_;
    int descriptor_ = -1;
    int lock_descriptor_ = -1;
    bool committed_ = false;
    std::string error_;
};

// Writes `bytes` to `target` whole. Empty when it was written, else why not.
std::string write_whole_file(const std::string& target, std::string_view bytes);

}  // namespace stk
