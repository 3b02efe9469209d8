#include <qv/claim_guard.h>

#include <qv/file_descriptor.h>
#include <qv/fresh_file.h>
#include <qv/whole_version.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

using std::chrono::nanoseconds;
using steady = std::chrono::steady_clock;

QString system_error(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// A guard that stands, as its server has it now.
struct guard_look {
    enum class found { nothing, guard, link, no_answer } what = found::nothing;
    bool folder = false;
    QByteArray identity;                    // what tells it from another guard
    std::optional<nanoseconds> modified;    // its time, as its server set it
    QString unreadable;                     // why it can't be opened, where it can't
    int error = 0;                          // of a look that found no answer
};

// Looks at the guard at `path`: opened (which makes sshfs ask its server) where it can be, else
// (one that can't be read) only its state, asked of the server. A guard file's token and time, or
// a folder's times, tell it from another.
guard_look look_at_guard(const QString& path) {
    guard_look look;
    const small_file_look opened = look_at_small_file(path);
    std::optional<file_state> state = opened.state;
    unsigned int mode = opened.mode;
    if (!opened.fd.valid()) {
        const int error = opened.error;
        if (error == ENOENT)
            return look;
        if (error == ELOOP) {
            look.what = guard_look::found::link;
            return look;
        }
        struct statx status {};
        const bool unreadable = error == EACCES || error == EPERM;
        if (!unreadable || ::statx(AT_FDCWD, native(path).constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                                   STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME, &status) != 0) {
            const bool gone = unreadable && errno == ENOENT;
            look.what = gone ? guard_look::found::nothing : guard_look::found::no_answer;
            look.error = unreadable ? errno : error;
            return look;
        }
        look.unreadable = QStringLiteral("it can't be read (%1)").arg(system_error(error));
        mode = status.stx_mode;
        const auto time = [](const statx_timestamp& t) { return std::chrono::seconds(t.tv_sec) + nanoseconds(t.tv_nsec); };
        state = file_state{0, ino_t(status.stx_ino), 0, time(status.stx_mtime), time(status.stx_ctime)};
    }
    look.what = guard_look::found::guard;
    look.folder = S_ISDIR(mode);
    if (state)
        look.modified = state->modified;
    // A guard file's token is its own; a folder's times, or those of a file without a token, are
    // those its server set when it was made.
    if (!look.folder && !opened.head.isEmpty()) {
        look.identity = "file\n" + opened.head;
        return look;
    }
    const QByteArray times = state ? QByteArray::number(qint64(state->modified.count())) + ' ' +
                                         QByteArray::number(qint64(state->changed.count()))
                                   : QByteArray();
    look.identity = (look.folder ? QByteArray("folder ") : QByteArray("file ")) + times;
    return look;
}

// Whether the folder at `path` can be opened, as its server has it (an open of a folder asks
// smbnetfs's server).
bool folder_answers(const QString& path) {
    return file_descriptor(::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)).valid();
}

// Removes what stands at `path` by its kind (closed: SMB removes no file or folder that anyone has
// open); errno tells why not.
bool remove_guard(const QString& path, bool folder) {
    return folder ? remove_closed_folder(path) : remove_closed_file(path);
}

// The server's time now, as it dates a file it makes: a file of this program's at `probe`, made
// and removed at once (one that a program left there when it ended is removed first).
std::optional<nanoseconds> server_time_now(const QString& probe) {
    remove_closed_file(probe);
    file_descriptor fd(::open(native(probe).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return std::nullopt;
    const std::optional<file_state> made = file_state_of_open_file(fd.get());
    fd.close();
    remove_closed_file(probe);
    if (!made)
        return std::nullopt;
    return made->modified;
}

// Whether the guard `standing`, seen so since `seen.since`, was left by a program that ended: it
// has stood the same at this program's looks for a second, and is dated further than the bound
// from its server's time now, read once for each guard seen through a file at `probe`; where that
// can't be read, or the guard has no time, it has stood the same at those looks for the whole
// bound.
bool left_behind(exclusive_claim::sightings::guard_seen& seen, const guard_look& standing, steady::time_point now,
                 const QString& probe) {
    const auto seen_for = now - seen.since;
    if (seen_for < std::chrono::seconds(1))
        return false;
    if (seen_for >= exclusive_claim::unanswered_bound)
        return true;
    if (!standing.modified)
        return false;
    if (!seen.server_clock_read) {
        seen.server_clock_read = true;
        if (const std::optional<nanoseconds> server_now = server_time_now(probe))
            seen.server_clock = exclusive_claim::sightings::clock_reading{*server_now, now};
    }
    if (!seen.server_clock)
        return false;
    const nanoseconds server_now = seen.server_clock->server + (now - seen.server_clock->at);
    return further_apart_than(server_now, *standing.modified, exclusive_claim::unanswered_bound);
}

}  // namespace

QByteArray own_lines() {
    QRandomGenerator* random = QRandomGenerator::system();
    const QByteArray number = QByteArray::number(random->generate64(), 16) + QByteArray::number(random->generate64(), 16);
    return "random: " + number + "\nhost: " + QSysInfo::machineHostName().toUtf8() + '\n';
}

bool guards_are_folders_in(const QString& folder) {
    // smbnetfs, by the file system type of its mount, which the kernel knows without asking the
    // server (a server that stalls must not make the claim choose another guard than the other
    // programs on the mount).
    struct statx mount {};
    if (::statx(AT_FDCWD, native(folder).constData(), AT_STATX_DONT_SYNC, STATX_MNT_ID, &mount) != 0 ||
        !(mount.stx_mask & STATX_MNT_ID))
        return false;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const int separator = line.indexOf(" - ");
        if (line.left(line.indexOf(' ')).toULongLong() == mount.stx_mnt_id && separator > 0)
            return line.mid(separator + 3).startsWith("fuse.smbnetfs ");
    }
    return false;
}

claim_guard::claim_guard(const QString& claim, bool as_folder, exclusive_claim::sightings& seen)
    : path_(claim + QStringLiteral(".guard")), clock_probe_(claim + QStringLiteral(".clock")), as_folder_(as_folder) {
    for (int tries = 0; tries < 2; ++tries) {
        if (make()) {
            seen.guard.reset();
            // A clock probe a program left where it ended inside its reading goes with the next
            // guard made. Not retried: one that a reader has open now (SMB removes no open file)
            // is its reader's to remove.
            ::unlink(native(clock_probe_).constData());
            return;
        }
        if (!error_.isEmpty())
            return;
        // A guard that stands is answered EEXIST, EPERM by sshfs, and EIO by smbnetfs where
        // its cache still says the name is free.
        const int error = errno;
        if (error != EEXIST && error != EPERM && error != EIO) {
            fail(error, system_error(error));
            return;
        }
        const guard_look standing = look_at_guard(path_);
        switch (standing.what) {
        case guard_look::found::nothing: continue;  // gone: this mount's cache still showed it
        case guard_look::found::link:
            error_ = QStringLiteral("\"%1\" stands in its way: it is a symbolic link").arg(path_);
            return;
        case guard_look::found::no_answer:
            // smbnetfs answers EIO for a name another mount made while its cache says the
            // name is free: a guard that stands, where the folder still answers.
            if (folder_answers(QFileInfo(path_).absolutePath())) {
                status_ = exclusive_claim::state::busy;
                return;
            }
            fail(standing.error, QStringLiteral("\"%1\": %2").arg(path_, system_error(standing.error)));
            return;
        case guard_look::found::guard: break;
        }
        status_ = exclusive_claim::state::busy;
        error_ = standing.unreadable;
        const auto now = steady::now();
        if (!seen.guard || seen.guard->identity != standing.identity)
            seen.guard = exclusive_claim::sightings::guard_seen{standing.identity, now, {}, false};
        if (!left_behind(*seen.guard, standing, now, clock_probe_))
            return;
        // Left behind: removed where it is still the one seen.
        if (look_at_guard(path_).identity != standing.identity)
            continue;
        if (!remove_guard(path_, standing.folder)) {
            const int error = errno;
            fail(error, QStringLiteral("its guard \"%1\", left by a program that ended, can't be removed (%2)")
                            .arg(path_, system_error(error)));
            return;
        }
        seen.guard.reset();
        status_ = exclusive_claim::state::failed;
        error_.clear();
    }
    status_ = exclusive_claim::state::busy;  // it kept coming back
}

claim_guard::~claim_guard() {
    if (status_ == exclusive_claim::state::held && still_this_one())
        remove_guard(path_, as_folder_);
}

bool claim_guard::still_this_one() const {
    return look_at_guard(path_).identity == identity_;
}

bool claim_guard::make() {
    const QByteArray name = native(path_);
    if (as_folder_) {
        if (::mkdir(name.constData(), 0700) != 0)
            return false;
    } else {
        file_descriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid())
            return false;
        const QByteArray token = "rotavue guard\n" + own_lines();
        if (::write(fd.get(), token.constData(), std::size_t(token.size())) != token.size()) {
            fail(errno, system_error(errno));
            fd.close();
            remove_closed_file(path_);
            return false;
        }
        identity_ = "file\n" + token;  // as look_at_guard tells it
    }
    // Its time as the server set it, and a folder's identity; closed before (SMB removes no
    // file that anyone has open).
    const guard_look made = look_at_guard(path_);
    if (as_folder_)
        identity_ = made.identity;
    made_at_ = made.modified.value_or(real_time_now());
    status_ = exclusive_claim::state::held;
    return true;
}

void claim_guard::fail(int error, const QString& why) {
    status_ = exclusive_claim::state::failed;
    error_number_ = error;
    error_ = why;
}

}  // namespace qv
