#pragma once
// The guard beside an exclusive claim ("<claim>.guard", exclusive_claim.h), under which the
// claim's file is made and removed: a file made by an exclusive create, which the file's server
// decides (sshfs answers EPERM where the name is taken), holding a token of its own, or on smbnetfs
// a folder made by mkdir (a folder can't be the guard everywhere: sshfs keeps a folder another
// mount removed for 20 s, where a file's open asks its server).
//
// Held for milliseconds. One that stands, of either kind (a program that reaches the folder
// another way makes the other kind), that has stood the same at the looks of a program's takers
// for a second and is dated further than the claim's bound from its server's time now, was left by
// a program that ended inside it, and is removed, where it is still the one seen. That time is read
// once for each guard seen, from a file made beside the claim ("<claim>.clock") and removed at
// once (one that a program left where it ended in between goes with the next guard made): a machine's clock may be off from the server's by any amount, and a holder stopped for a
// second inside its guard is alive. Where no such file can be made, or the guard has no time, one
// that has stood the same at those looks for the whole bound was left behind.
#include <qv/exclusive_claim.h>

#include <QByteArray>
#include <QString>

#include <chrono>

namespace qv {

// A random number and the host, as lines of a token: what no other maker writes.
QByteArray own_lines();

// Whether the guards in `folder` are folders: on smbnetfs, whose exclusive create is not one (two
// mounts that create one name at the same moment both succeed), while its server decides a mkdir.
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
    const QString& path() const { return path_; }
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
    void fail(int error, const QString& why);

    QString path_;
    QString clock_probe_;  // the file that tells the server's time
    bool as_folder_;
    exclusive_claim::state status_ = exclusive_claim::state::failed;
    QString error_;
    int error_number_ = 0;
    QByteArray identity_;
    std::chrono::nanoseconds made_at_{0};
};

}  // namespace qv
