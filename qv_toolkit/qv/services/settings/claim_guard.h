#pragma once
// The guard beside an exclusive claim ("<claim>.guard", exclusive_claim.h), under which the
// claim's file is made and removed. Its token (a random number, the host, the machine's and the
// boot's ids, the device of the mount it was made through) is flocked by its maker while it holds
// the guard. It is a file made by an exclusive create, which the file's server decides; or, on
// sshfs and smbnetfs, a folder holding the token ("<claim>.guard/token"), made whole under a name
// of its own and renamed into place, which the server refuses where a guard folder stands (every
// one holds its token): smbnetfs's exclusive create is not one (two mounts that create one name at
// the same moment both succeed), and sshfs keeps showing a folder that another client removed for
// 20 s, where a mkdir or a create fails without asking the server. Whether one stands is asked of
// the server: its token is opened.
//
// Held for milliseconds. One that stands, of either kind (a program that reaches the folder
// another way makes the other kind), is judged by what can tell: its token's flock taken means a
// live holder on this mount, never taken away; a free flock on a token made through this very
// mount on this machine since its boot means its holder ended (the kernel let the flock go with
// the process), and it is taken away at once. One made elsewhere, or without a whole token, was
// left by a program that ended inside it once it has stood the same at the looks of a program's
// takers for a second and is older than the claim's bound by its server's time now, rounded
// against the taker. That time is read once for each guard seen, from a file made beside the claim
// ("<claim>.clock") and removed at once (one that a program left where it ended in between goes
// with the next guard made): a machine's clock may be off from the server's by any amount, and a
// holder stopped for a second inside its guard is alive. Where no such file can be made, or the
// guard has no time, one that has stood the same at those looks for the whole bound was left
// behind. A guard is taken away, and removed by its holder, only where it is still the one judged
// (take_away.h); one whose token its server keeps because someone has it open (SMB) may have a live
// holder, whatever its age: it is put back, waited for, and named as held open by a program that may
// still run. What a program that ended in the middle of that left ("<claim>.guard.making-…",
// "….taken-…") goes once it is older than the bound, with a guard made after.
#include <qv/image/file_descriptor.h>
#include <qv/services/settings/exclusive_claim.h>

#include <QByteArray>
#include <QString>

#include <chrono>

namespace qv {

// Whether the guards in `folder` are folders: on smbnetfs and sshfs, by the file system type of
// its mount.
bool guards_are_folders_in(const QString& folder);

class claim_guard {
public:
    // Makes the guard beside `claim`, a folder where `as_folder`; where one stands, judges it by
    // what this program's takers saw of it (`seen`, kept from one take to the next).
    claim_guard(const QString& claim, bool as_folder, exclusive_claim::sightings& seen);
    // Removes the guard where this object made it and it is still this one.
    ~claim_guard();
    claim_guard(const claim_guard&) = delete;
    claim_guard& operator=(const claim_guard&) = delete;

    // held: made; busy: one stands (path() names it); failed: none can be made, and error() says
    // why ("it can't be read" beside busy, for one that stands and can't be read).
    exclusive_claim::state status() const { return status_; }
    const QString& error() const { return error_; }
    int error_number() const { return error_number_; }
    // Where failed: whether it was the write of this program's own token that failed (its disk, or
    // its share's server, refused it), never anything another program made.
    bool own_write_failed() const { return own_write_failed_; }
    // Where failed: whether it was the read-back of this program's own token that failed (its share's
    // server did not give back what was written).
    bool read_back_failed() const { return read_back_failed_; }
    const QString& path() const { return path_; }
    // Where busy, what tells the guard that stands from another (its token, else its kind and
    // time); empty where it could not be looked at.
    const QByteArray& standing() const { return standing_; }
    // The server's time when this guard was made: what the claims judged under it are aged
    // against.
    std::chrono::nanoseconds made_at() const { return made_at_; }

    // Whether the guard at the path is still this one: a taker held up inside it for longer than
    // the bound may have had it taken for left behind.
    bool still_this_one() const;

private:
    // Makes the guard, with its token; false where it can't be: for one that stands (errno says
    // so), or with `error_` saying why.
    bool make();
    bool make_file();
    bool make_folder();
    // Flocks the token file at `path`, open as `fd`, and writes a new token into it, whole as its
    // server has it; the token. Where `error_` says why not, what stands there holds no more than
    // part of it.
    QByteArray write_token(const file_descriptor& fd, const QString& path);
    // The token just written (open as `fd`): kept open and flocked, its time taken.
    void hold(file_descriptor fd, const QByteArray& token);
    // Removes what programs that ended left of guards being made or taken away, once older than
    // the bound, at most once a bound.
    void sweep_leftovers(exclusive_claim::sightings& seen) const;
    void fail(int error, const QString& why);

    QString claim_;
    QString path_;
    QString clock_probe_;  // the file that tells the server's time
    bool as_folder_;
    exclusive_claim::state status_ = exclusive_claim::state::failed;
    QString error_;
    int error_number_ = 0;
    bool own_write_failed_ = false;
    bool read_back_failed_ = false;
    QByteArray identity_;
    QByteArray standing_;
    file_descriptor token_;  // flocked while held
    std::chrono::nanoseconds made_at_{0};
};

}  // namespace qv
