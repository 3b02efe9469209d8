#pragma once
// One whole version of a file that another program may rewrite in place at any moment (a
// tethering program, `cp` over it, a block-wise copy, a sync client): bytes that no change of the
// file overlapped, so they are not the start of one version and the rest of another, nor a
// version cut where the rewrite had got to. Nothing in the bytes tells a finished version from
// one half written.
//
// A file is read only once it has stood unchanged for a second: any write moves its status-change
// time, but only as the write begins and only in clock ticks, and a writer that opens the file
// anew for each block leaves it closed between two blocks. A read is taken only when the file's
// state (identity, size, times) after it is what it was before.
//
// Where the kernel can tell (read_lease.h: every file system of this machine's own disks and
// memory, and a FUSE mount for the writers through it), a file that another program has open for
// writing, or holds under a lease of its own, is not read at all: it is waited for until the
// writer lets it go. A writer that pauses in the middle of the file, or writes through a shared
// mapping (which moves no time after its first write), has it open all the while. The file is
// read a megabyte at a time under a read lease, which is looked at between two: a writer that
// opens the file meanwhile waits for one megabyte of the read, not for the whole of it, and the
// file is read again once it is done.
//
// Where no lease can be had (a network or cluster file system, another user's file), and for the
// writers a lease does not see (beneath a FUSE mount, on another machine), the file's state alone
// must tell, as the file system's server has it, not as this kernel keeps it for a while; a writer
// that pauses for longer than that second with the file open can't be told from one that has
// finished. Where the file's times lie ahead of this machine's clock (a file server whose clock
// runs ahead), it must be seen in one state for that long instead.
//
// Reads wait for such files from a wait_allowance: one export waits about as long in all as its
// slowest file may have to, and once that is used up every file still held or changing is given
// up at once, named by what was seen of it. A file at rest is never given up.
#include <qv/image/regular_file.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace qv {

// What tells that a file changed: its identity, its size and its modification and status-change
// times (nanoseconds since the epoch).
struct file_state {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::chrono::nanoseconds modified{0};
    std::chrono::nanoseconds changed{0};

    bool operator==(const file_state& other) const {
        return std::tie(device, inode, size, modified, changed) ==
               std::tie(other.device, other.inode, other.size, other.modified, other.changed);
    }
    bool operator!=(const file_state& other) const { return !(*this == other); }
};

// This machine's real-time clock, as file times count (since the epoch).
std::chrono::nanoseconds real_time_now();

// Whether a file dated `made` is older than `bound` at `now` (a time its file system's server
// dated, or a clock), rounded against whoever would take the file away for that: a time of whole
// seconds stands for any moment of the second after it (of the two seconds, where it is even: FAT
// keeps two, SFTP one), so the file counts as made at the end of that. One dated further ahead of
// `now` than `bound` counts as old too (a server whose clock runs ahead of this machine's, or was
// set back).
bool surely_older_than(std::chrono::nanoseconds now, std::chrono::nanoseconds made, std::chrono::nanoseconds bound);

// The state of the file `path` names, links followed, as its file system's server has it;
// nothing when it can't be had.
std::optional<file_state> file_state_of(const QString& path);

// The state of the file open as `fd`, as its file system's server has it. After an open of the
// path (which makes sshfs ask its server), fresh also where a look at the path is answered from a
// FUSE server's own cache (sshfs keeps one for 20 s); the kernel then also reads the file as long
// as the server says it is.
std::optional<file_state> file_state_of_open_file(int fd);

// Why a file that is there was not read.
enum class unsettled {
    none,              // read, or it can't be read at all (`why` says why)
    kept_changing,     // it was seen to change while it was waited for or read
    held_for_writing,  // another program kept it open for writing, or under a lease of its own
    just_written,      // changed a moment before, it had not stood unchanged long enough yet
};

struct version_read {
    std::optional<QByteArray> contents;  // one whole version of the file
    std::optional<file_state> state;     // that version's (none for a resource)
    QString why;                         // without contents: why not, as a clause
    unsettled why_unsettled = unsettled::none;
};

// For tests: what runs after each read of the bytes, before the file's state is taken again,
// the clock the file's times are compared with (the system's real-time clock), whether the file
// is read as where no lease can be had, how long it must stand unchanged (a second), and the
// clock that times the waiting with the wait itself (the steady clock and a sleep).
struct version_read_hooks {
    std::function<void(int read)> after_read;  // 1 for the first read
    std::function<std::chrono::nanoseconds()> now;
    bool without_lease = false;
    std::optional<std::chrono::nanoseconds> quiet;
    std::function<std::chrono::steady_clock::time_point()> steady_now;
    std::function<void(std::chrono::nanoseconds)> sleep;
};

// How long the reads of one export may wait in all for files that are being written, and what
// they saw of each file. An export looks at all the files it reads as it starts, which sets it to
// what the slowest of them may have to wait (the time it must stand unchanged, by its file
// system's clock, and a second more); without that, the first read that has to wait sets it to
// what that file may. Each read's waiting is taken from it. Not for two threads at once.
class wait_allowance {
public:
    using clock = std::chrono::steady_clock;

    // What is left; before anything has set it, `first`.
    std::chrono::nanoseconds left_or(std::chrono::nanoseconds first) const { return left_.value_or(first); }
    void set_left(std::chrono::nanoseconds left) { left_ = std::max(left, std::chrono::nanoseconds(0)); }

    // Looks at each of `paths` once, as an export starts: their states, and the allowance long
    // enough for the slowest of their clocks. A file at rest then is read, however the waiting for
    // others went: by the time they have used it up, it has stood unchanged long enough.
    void look_at_files(const std::vector<QString>& paths, const version_read_hooks& hooks = {});

    // What was seen of `path` in `state` `at` this moment: since when it has been seen so (`at`,
    // the first time or when the state seen before was another), and whether it was seen in
    // another state before. A file dated ahead of this machine's clock (a file server whose clock
    // runs ahead) can't tell by its times that it has settled: it has once it has stood in one
    // state for the time a file must stand unchanged.
    struct sighting {
        clock::time_point since;
        bool changed = false;
    };
    sighting note(const QString& path, const file_state& state, clock::time_point at);

    // Whether a read gave up a file because another program held it: the export then says what
    // to do about that once.
    void gave_up(unsettled why) { gave_up_held_file_ = gave_up_held_file_ || why == unsettled::held_for_writing; }
    bool gave_up_held_file() const { return gave_up_held_file_; }

private:
    std::optional<std::chrono::nanoseconds> left_;
    bool gave_up_held_file_ = false;
    std::map<QString, std::pair<file_state, clock::time_point>> seen_;
};

// The whole of a regular file of at most `max_bytes` (opened as read_regular_file opens it), as
// one whole version, waiting for it from `allowance`. A resource (":/...") never changes and is
// read as it is.
version_read read_whole_version(const QString& path, wait_allowance& allowance, qint64 max_bytes = largest_whole_file,
                                const version_read_hooks& hooks = {});

// The same for a file read on its own: it may wait what one file may.
version_read read_whole_version(const QString& path, qint64 max_bytes = largest_whole_file,
                                const version_read_hooks& hooks = {});

// Whether another program has the file `path` open for writing, or under a lease of its own, at
// this moment, where the kernel tells (read_lease.h). A look only: nothing is read or waited for.
bool held_for_writing_now(const QString& path);

}  // namespace qv
