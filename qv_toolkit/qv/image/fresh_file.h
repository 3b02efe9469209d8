#pragma once
// A small file that programs on other machines, or through other mounts of a share, replace
// while this one runs (a settings file, a lock): read as the file's server has it now, not as
// this kernel or a FUSE server keeps it. A look at the path may be answered from a cache (sshfs
// keeps a file's state for 20 s, and the kernel its size for a second), and a read stops at the
// size the kernel keeps: of a new file of 12 bytes, the first 4 of the old size. The file is
// opened (which makes sshfs ask its server), its state is asked of the server through the open
// file (which refreshes the size the kernel keeps), and it is read to its end.
#include <qv/image/file_descriptor.h>
#include <qv/image/regular_file.h>
#include <qv/image/whole_version.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace qv {

struct fresh_file {
    bool missing = false;                // nothing at the path (nothing else is set)
    std::optional<QByteArray> contents;  // the whole file, when it could be read
    std::optional<file_state> state;     // its state as the server gave it with the read
    unsigned int mode = 0;               // st_mode
    QString why;                         // without contents, and not missing: why not, as a clause
    int error = 0;                       // the system's error number behind `why`, where there is one
};

// The regular file at `path` (links followed; anything else is not read, nor waited for), of at
// most `max_bytes`.
fresh_file read_fresh_file(const QString& path, qint64 max_bytes = largest_whole_file);

// A small file that programs make, replace and remove beside a file they share (a lock, a claim,
// its guard), as its server has it now: opened for reading only (a link not followed, a FIFO not
// waited for), its state asked of the server, and its first bytes read. Kept open, for a look at
// its flock; closed with the look.
struct small_file_look {
    file_descriptor fd;  // not valid where it could not be opened, `error` says why
    int error = 0;
    unsigned int mode = 0;  // st_mode
    dev_t device = 0;       // of the mount it was opened through
    std::optional<file_state> state;
    QByteArray head;     // up to 4 KB of a regular file
    int read_error = 0;  // where the read of its head failed (the head is empty then)
};
small_file_look look_at_small_file(const QString& path);

// Whether `error`, of a look at a file on a share, means that the share does not answer (its
// server stopped, its client's session ended, smbnetfs while it connects again, which takes it 3
// seconds), rather than anything about the file.
bool share_does_not_answer(int error);

}  // namespace qv
