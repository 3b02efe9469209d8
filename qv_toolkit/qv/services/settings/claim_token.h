#pragma once
// The lines that a claim's file and its guard's token hold of their maker, and how they reach their
// server (claim_guard.h,
// exclusive_claim.h): what no other maker writes, and what tells one made through a mount of this
// machine since its boot, so that a judge on that mount may take its free flock for its maker's
// end.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace qv {

// A random number and the host, as lines.
QByteArray own_lines();

// The machine's and the boot's ids, and the device of the mount the token is made through.
QByteArray maker_lines(dev_t device);

// Whether `token`, whole, was made through the mount of `device` on this machine since its boot.
bool made_through_this_mount(const QByteArray& token, dev_t device);

// Takes an exclusive flock on `fd` for its holder, waiting a moment for a judge's shared look
// (microseconds): 0, or the error (EWOULDBLOCK where the look went on).
int flock_for_holder(int fd);

// Sends what was written to the file open as `fd` on to its server, where the others see it only
// there (a share, a FUSE mount); whether that went well. On this machine's own disks every program
// sees it at once, and whether a claim outlasts a power cut is of no use to anyone.
bool push_to_server(int fd);

// What the write of a token met: nothing (`error` 0), or the error of the write itself (the disk,
// or the share's server, refused it: a full disk, which sshfs answers as an I/O error at the push),
// or of its read-back (`in_read_back`: the server did not give back what was written, so nothing
// tells what it kept).
struct token_write {
    int error = 0;
    bool in_read_back = false;
};

// Writes `token` into the file at `path` that this program has just made, open as `fd`, and sends it
// on to its server, where the others see it only there; read back from there. Nothing met where it
// is `token`, whole, or where what is read back is no longer this program's (gone, or another's
// token: a maker held up for longer than the bound was taken for gone, and finds that out as every
// holder does). Else what stands there is what this program wrote, cut short or empty, or what the
// server can't give back: its own failure, which the maker removes.
token_write write_token_whole(int fd, const QString& path, const QByteArray& token);

// The clause that names the read-back of the file at `path` that failed with `error`.
QString not_read_back(const QString& path, int error);

// Removes the file at `path` that this program made to hold `token` and could not write whole,
// where it still holds no more than part of it: closed, and moved out of the way first, so that
// another's made in its place meanwhile stays.
void remove_part_of(const QString& path, const QByteArray& token);

}  // namespace qv
