#pragma once
// One whole version of a file that another program may rewrite in place at any moment (a
// tethering program, `cp` over it, a sync client): bytes that no change of the file overlapped,
// so they are not the start of one version and the rest of another, nor a version cut where the
// rewrite had got to. Nothing in the bytes tells a finished version from one half written.
//
// The kernel knows whether a writer is there (read_lease.h): a read under a lease that still
// holds after it, of a file whose state (identity, size, times) did not change, is one whole
// version. A writer that opens the file meanwhile waits until the lease is given back, right
// after the read.
//
// Where no lease can be had (a network or FUSE file system, another user's file) the file's state
// alone must tell. Any write moves the status-change time, but only as it begins, and only in
// clock ticks (whole seconds on some file systems): a read is taken only of a file that has stood
// unchanged for a second, and only when its state after the read is what it was before. A writer
// that stalls in the middle of the file for longer can't be told from one that has finished. Where
// the file's times lie ahead of this machine's clock (a file server whose clock runs ahead), two
// reads that long apart must agree instead. A file that someone keeps open for writing, but has
// left unchanged that long, is read in the same way.
//
// A file that changed more recently, or has a writer, is waited for; one that keeps changing, or
// whose writer keeps it open and changing, is given up after about a second more.
#include <qv/regular_file.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <tuple>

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

// The state of the file `path` names, links followed; nothing when it can't be had.
std::optional<file_state> file_state_of(const QString& path);

struct version_read {
    std::optional<QByteArray> contents;  // one whole version of the file
    std::optional<file_state> state;     // that version's (none for a resource)
    QString why;                         // without contents: why not, as a clause
    bool kept_changing = false;          // without contents: the file changed at every read
};

// For tests: what runs after each read of the bytes, before the file's state is taken again,
// the clock the file's times are compared with (the system's real-time clock), whether the file
// is read as where no lease can be had, and how long it must stand unchanged then (a second).
struct version_read_hooks {
    std::function<void(int read)> after_read;  // 1 for the first read
    std::function<std::chrono::nanoseconds()> now;
    bool without_lease = false;
    std::optional<std::chrono::nanoseconds> quiet;
};

// The whole of a regular file of at most `max_bytes` (opened as read_regular_file opens it), as
// one whole version. A resource (":/...") never changes and is read as it is.
version_read read_whole_version(const QString& path, qint64 max_bytes = largest_whole_file,
                                const version_read_hooks& hooks = {});

}  // namespace qv
