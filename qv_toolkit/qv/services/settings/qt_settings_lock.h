#pragma once
// The lock Qt takes beside a settings file for each write ("<file>.lock", a QLockFile): a file made
// with an exclusive create that holds its program's process id, name, host name, machine id and
// boot id, flocked while held. Qt takes it as stale where its host is this machine and its program
// is gone (or another program has its process id now, or the machine booted since), or where it
// is older than 30 s; and removes a stale one while it has it open, which an SMB server refuses
// (EBUSY): there the lock stays, and every later write of Qt's waits for it without bound. Judged
// here by Qt's rules, its age by the server's clock rather than this machine's, and by its flock
// (a holder on this mount), without opening it for writing; one whose program is gone is removed
// as a closed file, and so is one whose program runs on this machine but has it open no more (it
// let go of it, and the server refused the removal). Qt makes it empty and then writes it: a
// program killed in between leaves it empty, which Qt takes as stale only once it is 30 s old.
//
// A process id means something only in the PID namespace it was given in: a program in a sandbox
// or a container of its own, sharing the settings' folder, writes an id that this machine's
// processes may have too (a process of another name, or none). This program takes Qt's lock for its
// own writes as QLockFile takes it, with its PID namespace after Qt's lines, which Qt reads past;
// a lock's process id is judged only where that namespace is this program's. Any other lock (one
// without it: another program's) is held as Qt holds it, for 30 s.
#include <qv/image/file_descriptor.h>

#include <QByteArray>
#include <QString>

#include <chrono>

namespace qv {

// What stands in the way of Qt's write, once its lock has been looked at.
enum class qt_lock_standing {
    none,   // no lock, or one that was taken away
    held,   // a live program's, or one that could not be removed
    empty,  // an empty one, which Qt takes as stale only by its age: a program making it now (Qt
            // writes its process id after it made it), or one that ended while it made it,
            // where this machine can't tell which (a share)
};

// Qt's lock at `path`, where one stands: removed where its program is gone by Qt's rules, its age
// taken against `now`, the server's time, rounded against the taker; and one left empty where this
// machine can tell that no program has it open, so none is making it (this machine's own disks).
// Only for a program that holds the claim every writer of the settings takes first, so that no two
// programs remove it at once, and that is inside no write of Qt's of its own.
qt_lock_standing qt_lock_after_clearing(const QString& path, std::chrono::nanoseconds now);

// Removes Qt's lock at `path` where it is this program's own: Qt let it go but could not remove it
// (an SMB server refuses while the release of Qt's close is on its way, or while another program
// has it open).
void remove_own_qt_lock(const QString& path);

// Qt's lock at `path`, taken for a write of this program's as QLockFile takes it (made by an
// exclusive create, flocked and kept open, holding Qt's lines), with this program's PID namespace
// after Qt's lines, written in one write with them; let go of and removed when it goes. Only for a
// program that holds the claim every writer of the settings takes first, and has cleared the lock
// (qt_lock_after_clearing): one that stands is held by another program, whatever it holds.
class own_qt_lock {
public:
    explicit own_qt_lock(const QString& path);
    ~own_qt_lock();
    own_qt_lock(const own_qt_lock&) = delete;
    own_qt_lock& operator=(const own_qt_lock&) = delete;

    enum class state {
        held,
        held_by_another,  // one stands
        not_made          // none can be made or written whole (errno said why: a full disk)
    };
    state status() const { return status_; }

private:
    QString path_;
    QByteArray lines_;
    file_descriptor fd_;
    state status_ = state::not_made;
};

}  // namespace qv
