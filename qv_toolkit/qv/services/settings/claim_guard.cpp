#include <qv/services/settings/claim_guard.h>

#include <qv/image/fresh_file.h>
#include <qv/image/whole_version.h>
#include <qv/services/settings/claim_token.h>
#include <qv/services/settings/take_away.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

using std::chrono::nanoseconds;
using steady = std::chrono::steady_clock;

constexpr char token_start[] = "rotavue guard\n";

// What is known of a guard whose token its server keeps because someone has it open.
constexpr char held_open[] = "it is held open by a program that may still run";

QString system_error(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString token_in(const QString& folder) {
    return folder + QStringLiteral("/token");
}

// A guard that stands, as its server has it now.
struct guard_look {
    enum class found { nothing, guard, link, no_answer } what = found::nothing;
    bool folder = false;
    QByteArray identity;                  // what tells it from another guard
    std::optional<nanoseconds> modified;  // its token's time, or its own, as its server set it
    bool held_here = false;               // its token's flock is taken: a live holder on this mount
    bool ended_here = false;              // made through this mount, its flock free: its holder ended
    QString unreadable;                   // why it can't be opened, where it can't
    int error = 0;                        // of a look that found no answer
};

// Judges the token `token` of a guard by its flock and its maker's lines.
void judge_token(guard_look& look, const small_file_look& token) {
    look.identity = "token\n" + token.head;
    if (token.state)
        look.modified = token.state->modified;
    const int lock_error = ::flock(token.fd.get(), LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
    look.held_here = lock_error == EWOULDBLOCK;
    look.ended_here = lock_error == 0 && token.head.startsWith(token_start) && made_through_this_mount(token.head, token.device);
}

// Looks at the guard at `path`: its token opened (which makes sshfs and smbnetfs ask their
// servers), a file guard's own or the one in a folder guard; else (one without a token, or one
// that can't be read) only its state, asked of the server.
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
    if (look.folder && opened.fd.valid()) {
        // A folder that sshfs still shows after another client removed it is no guard: its token
        // is asked of the server.
        const small_file_look token = look_at_small_file(token_in(path));
        if (token.fd.valid() && S_ISREG(token.mode) && !token.head.isEmpty()) {
            judge_token(look, token);
            return look;
        }
        if (token.error == ENOENT && !file_state_of(path))
            return guard_look{};
    } else if (!look.folder && !opened.head.isEmpty()) {
        judge_token(look, opened);
        return look;
    }
    // A folder without a token, or a file without one yet (its maker flocks it before it writes
    // it): its time, as its server set it when it was made.
    if (!look.folder && opened.fd.valid())
        look.held_here = ::flock(opened.fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (state)
        look.modified = state->modified;
    look.identity = (look.folder ? QByteArray("folder ") : QByteArray("file ")) +
                    (state ? QByteArray::number(qint64(state->modified.count())) : QByteArray());
    return look;
}

// Whether the folder at `path` can be opened, as its server has it (an open of a folder asks
// smbnetfs's server).
bool folder_answers(const QString& path) {
    return file_descriptor(::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)).valid();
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
// has stood the same at this program's looks for a second, and is older than the bound by its
// server's time now, read once for each guard seen through a file at `probe`; where that can't be
// read, or the guard has no time, it has stood the same at those looks for the whole bound.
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
    return surely_older_than(server_now, *standing.modified, exclusive_claim::unanswered_bound);
}

}  // namespace

bool guards_are_folders_in(const QString& folder) {
    // By the file system type of its mount, which the kernel knows without asking the server (a
    // server that stalls must not make the claim choose another guard than the other programs on
    // the mount).
    struct statx mount {};
    if (::statx(AT_FDCWD, native(folder).constData(), AT_STATX_DONT_SYNC, STATX_MNT_ID, &mount) != 0 ||
        !(mount.stx_mask & STATX_MNT_ID))
        return false;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const int separator = line.indexOf(" - ");
        if (line.left(line.indexOf(' ')).toULongLong() == mount.stx_mnt_id && separator > 0) {
            const QByteArray type = line.mid(separator + 3);
            return type.startsWith("fuse.smbnetfs ") || type.startsWith("fuse.sshfs ");
        }
    }
    return false;
}

claim_guard::claim_guard(const QString& claim, bool as_folder, exclusive_claim::sightings& seen)
    : claim_(claim), path_(claim + QStringLiteral(".guard")), clock_probe_(claim + QStringLiteral(".clock")),
      as_folder_(as_folder) {
    for (int tries = 0; tries < 2; ++tries) {
        if (make()) {
            seen.guard.reset();
            // A clock probe a program left where it ended inside its reading goes with the next
            // guard made. Not retried: one that a reader has open now (SMB removes no open file)
            // is its reader's to remove.
            ::unlink(native(clock_probe_).constData());
            sweep_leftovers(seen);
            return;
        }
        if (!error_.isEmpty())
            return;
        // A guard that stands is answered EEXIST, EPERM by sshfs, and EIO by smbnetfs where its
        // cache still says the name is free; a guard folder renamed onto one, ENOTEMPTY (EPERM by
        // sshfs), ENOTDIR onto a file guard, and by smbnetfs EACCES while its token is open, or
        // ENOENT where it went in the middle of the rename (which tries to remove what stands).
        const int error = errno;
        if (error != EEXIST && error != EPERM && error != EIO && error != ENOTEMPTY && error != ENOTDIR &&
            error != EISDIR && !(as_folder_ && (error == EACCES || error == ENOENT))) {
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
        standing_ = standing.identity;
        if (standing.held_here)
            return;  // its holder lives
        if (!standing.ended_here) {
            const auto now = steady::now();
            if (!seen.guard || seen.guard->identity != standing.identity)
                seen.guard = exclusive_claim::sightings::guard_seen{standing.identity, now, {}, false, false};
            if (seen.guard->held_open && error_.isEmpty())
                error_ = QLatin1String(held_open);
            if (!left_behind(*seen.guard, standing, now, clock_probe_))
                return;
        }
        // Left behind: taken away where it is still the one judged.
        const taken_away taken = take_away_if(path_, standing.folder, [&standing](const QString& moved) {
            return look_at_guard(moved).identity == standing.identity;
        });
        if (taken == taken_away::refused) {
            const int refusal = errno;
            // One whose token someone keeps open (an SMB server refuses to move or remove it) may
            // have a live holder: it is waited for, looked at again only a second later (each look
            // moves it aside), and named as what is known of it.
            if (refusal == EBUSY || refusal == EACCES) {
                if (seen.guard) {
                    seen.guard->held_open = true;
                    seen.guard->since = steady::now();
                }
                error_ = QLatin1String(held_open);
                return;
            }
            fail(refusal, QStringLiteral("its guard \"%1\", left by a program that ended, can't be removed (%2)")
                              .arg(path_, system_error(refusal)));
            return;
        }
        seen.guard.reset();
        status_ = exclusive_claim::state::failed;
        error_.clear();
    }
    status_ = exclusive_claim::state::busy;  // it kept coming back
}

claim_guard::~claim_guard() {
    if (status_ != exclusive_claim::state::held)
        return;
    // Moved away while still flocked, where the server lets it (SMB does not, while its token is
    // open: let go first).
    take_away_if(
        path_, as_folder_, [this](const QString& moved) { return look_at_guard(moved).identity == identity_; },
        [this] { token_.close(); });
}

bool claim_guard::still_this_one() const {
    return look_at_guard(path_).identity == identity_;
}

bool claim_guard::make() {
    return as_folder_ ? make_folder() : make_file();
}

bool claim_guard::make_file() {
    file_descriptor fd(::open(native(path_).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return false;
    const QByteArray token = write_token(fd, path_);
    if (!error_.isEmpty()) {
        fd.close();
        remove_part_of(path_, token);
        return false;
    }
    hold(std::move(fd), token);
    return true;
}

bool claim_guard::make_folder() {
    // Made whole under a name of its own, its token flocked, then renamed into place: the server
    // refuses where a guard folder stands (each holds its token).
    const QString making = name_of_own(path_, "making");
    if (::mkdir(native(making).constData(), 0700) != 0) {
        fail(errno, QStringLiteral("\"%1\": %2").arg(making, system_error(errno)));
        return false;
    }
    file_descriptor fd(::open(native(token_in(making)).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const QByteArray token = fd.valid() ? write_token(fd, token_in(making)) : QByteArray();
    if (!fd.valid() || !error_.isEmpty()) {
        if (!fd.valid())
            fail(errno, system_error(errno));
        fd.close();
        remove_folder_with_token(making);
        return false;
    }
    // An SMB server moves no folder with a file open in it: there the token is let go for the move
    // and flocked again after it.
    const QByteArray from = native(making);
    const QByteArray to = native(path_);
    bool moved = ::rename(from.constData(), to.constData()) == 0;
    if (!moved && (errno == EACCES || errno == EBUSY)) {
        fd.close();
        moved = ::rename(from.constData(), to.constData()) == 0;
    }
    if (!moved) {
        const int refusal = errno;
        fd.close();
        remove_folder_with_token(making);
        errno = refusal;
        return false;
    }
    if (!fd.valid()) {
        fd = file_descriptor(::open(native(token_in(path_)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.valid())
            flock_for_holder(fd.get());
    }
    hold(std::move(fd), token);
    return true;
}

QByteArray claim_guard::write_token(const file_descriptor& fd, const QString& path) {
    // Flocked before its token is written: a judge on this mount that finds it without a whole
    // token, or flocked, takes it as live.
    struct stat info {};
    int error = flock_for_holder(fd.get());
    if (error == 0 && ::fstat(fd.get(), &info) != 0)
        error = errno;
    const QByteArray token = token_start + own_lines() + maker_lines(info.st_dev) + "end\n";
    if (error == 0) {
        const token_write written = write_token_whole(fd.get(), path, token);
        error = written.error;
        own_write_failed_ = error != 0 && !written.in_read_back;
        read_back_failed_ = written.in_read_back;
    }
    if (error != 0)
        fail(error, read_back_failed_ ? not_read_back(path, error) : system_error(error));
    return token;
}

void claim_guard::hold(file_descriptor fd, const QByteArray& token) {
    identity_ = "token\n" + token;  // as look_at_guard tells it
    const std::optional<file_state> made = fd.valid() ? file_state_of_open_file(fd.get()) : std::nullopt;
    made_at_ = made ? made->modified : look_at_guard(path_).modified.value_or(real_time_now());
    token_ = std::move(fd);
    status_ = exclusive_claim::state::held;
}

void claim_guard::sweep_leftovers(exclusive_claim::sightings& seen) const {
    const auto now = steady::now();
    if (seen.swept && now - *seen.swept < exclusive_claim::unanswered_bound)
        return;
    seen.swept = now;
    const QFileInfo claim(claim_);
    const QString name = claim.fileName();
    const QDir folder(claim.absolutePath());
    const QStringList left = folder.entryList({name + QStringLiteral(".*taken-*"), name + QStringLiteral(".*making-*")},
                                              QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : left) {
        const QString path = folder.filePath(entry);
        const guard_look found = look_at_guard(path);
        if (found.what != guard_look::found::guard || found.held_here || !found.modified ||
            !surely_older_than(made_at_, *found.modified, exclusive_claim::unanswered_bound))
            continue;
        if (found.folder)
            remove_folder_with_token(path);
        else
            remove_closed_file(path);
    }
}

void claim_guard::fail(int error, const QString& why) {
    status_ = exclusive_claim::state::failed;
    error_number_ = error;
    error_ = why;
}

}  // namespace qv
