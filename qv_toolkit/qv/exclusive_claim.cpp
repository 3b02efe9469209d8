#include <qv/exclusive_claim.h>

#include <qv/file_descriptor.h>
#include <qv/fresh_file.h>
#include <qv/lock_file.h>
#include <qv/whole_version.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qv {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// How long a removal refused because someone has the file open is tried again: the release of a
// close that was just made takes milliseconds to reach an SMB server.
constexpr milliseconds removal_retries{200};
// How long a holder that lets go waits for the guard: a mount's cache may show a guard another
// mount removed for a second (the kernel's entry timeout).
constexpr milliseconds guard_wait_on_release{2000};
// How many times one try creates the claim again after the one it met went away.
constexpr int creates_per_try = 8;
// How long a taker that waits for a claim to be let go waits between two looks, at random within
// these: each look opens the claim, and an SMB server refuses its holder's removal of a file that
// anyone has open.
constexpr int poll_least_ms = 25;
constexpr int poll_most_ms = 50;

// The token's first and last lines: a claim without both is still being written. A holder that
// lets go writes the second first line over the first, which is as long.
constexpr char token_start[] = "rotavue claim\n";
constexpr char let_go_start[] = "rotavue freed\n";
static_assert(sizeof token_start == sizeof let_go_start, "written over it in place");
constexpr char token_end[] = "end\n";

QString system_error(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QByteArray identity_line(const char* name, const QByteArray& value) {
    return QByteArray(name) + ": " + value + '\n';
}

// What tells a claim made through the mount of `device` on this machine since its boot.
QByteArray maker_identity(dev_t device) {
    return identity_line("machine", QSysInfo::machineUniqueId()) + identity_line("boot", QSysInfo::bootUniqueId()) +
           identity_line("device", QByteArray::number(quint64(major(device))) + ':' + QByteArray::number(quint64(minor(device))));
}

// A random number and the host: what no other maker writes.
QByteArray own_lines() {
    QRandomGenerator* random = QRandomGenerator::system();
    const QByteArray number = QByteArray::number(random->generate64(), 16) + QByteArray::number(random->generate64(), 16);
    return identity_line("random", number) + identity_line("host", QSysInfo::machineHostName().toUtf8());
}

QByteArray new_token(dev_t device) {
    return token_start + own_lines() + maker_identity(device) + token_end;
}

bool whole_token(const QByteArray& token) {
    return token.startsWith(token_start) && token.endsWith(token_end);
}

bool made_through_this_mount(const QByteArray& token, dev_t device) {
    return whole_token(token) && token.contains(maker_identity(device));
}

// Tries `remove` (an unlink or rmdir of something this process does not have open) again while the
// server refuses because someone has it open (SMB's EBUSY, also for a moment after a close, while
// the close's release is on its way), for a moment. Whether it is gone.
bool removed_while_busy_retried(const std::function<int()>& remove) {
    QElapsedTimer tried;
    tried.start();
    for (;;) {
        if (remove() == 0 || errno == ENOENT)
            return true;
        if (errno != EBUSY || tried.elapsed() >= removal_retries.count())
            return false;
        QThread::msleep(5);
    }
}

// What a look at a claim that stands finds.
struct judgement {
    enum class verdict { live, gone, vanished, unusable } found = verdict::live;
    QByteArray token;
    QString why_unusable;  // and for one that vanished, why it could not be opened
    int error = 0;         // of the open, where it failed
};

// Opens the claim at `path` (for reading only: no holder's lock is disturbed), reads its token
// and tries its flock, as the server has it now. One that only its age can tell is aged against
// `now`: the server's time where the judge has it, else this machine's clock.
judgement judge(const QString& path, nanoseconds now) {
    judgement judged;
    const small_file_look look = look_at_small_file(path);
    if (!look.fd.valid()) {
        // A claim that was removed meanwhile, elsewhere, may still have been shown by this mount's
        // cache to the create: it is gone, and the create is tried again. So is one that a share
        // could not answer for now (EIO, ESTALE): tried again, and named if that stays.
        const int error = look.error;
        const bool stands_in_the_way = error == EACCES || error == EPERM || error == ELOOP || error == ENOTDIR;
        judged.found = stands_in_the_way ? judgement::verdict::unusable : judgement::verdict::vanished;
        judged.why_unusable = why_lock_not_opened(path, error);
        judged.error = error;
        return judged;
    }
    if (!S_ISREG(look.mode)) {
        judged.found = judgement::verdict::unusable;
        judged.why_unusable = S_ISDIR(look.mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        return judged;
    }
    judged.token = look.head;
    if (judged.token.startsWith(let_go_start)) {
        judged.found = judgement::verdict::gone;
        return judged;
    }
    const int lock_error = ::flock(look.fd.get(), LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
    if (lock_error == EWOULDBLOCK)
        return judged;  // its holder, on this mount
    // Where the file system takes no flock, nothing but the age tells.
    if (lock_error == 0 && made_through_this_mount(judged.token, look.device)) {
        judged.found = judgement::verdict::gone;  // the flock tells: nobody holds it
        return judged;
    }
    const bool old = look.state && further_apart_than(now, look.state->modified, exclusive_claim::unanswered_bound);
    judged.found = old ? judgement::verdict::gone : judgement::verdict::live;
    return judged;
}

// Whether the file at `path` holds `token`, as its server has it now (the file closed again).
bool still_holds(const QString& path, const QByteArray& token) {
    return look_at_small_file(path).head == token;
}

// Whether the folder `folder` lies on an smbnetfs mount (by its mount's file system type): an
// exclusive create through smbnetfs is not one (two mounts that create one name at the same
// moment both succeed), while its server decides a mkdir.
bool on_smbnetfs(const QString& folder) {
    // Its mount, which the kernel knows without asking the server (a server that stalls must not
    // make the claim choose another guard than the other programs on the mount).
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
    const QByteArray name = native(path);
    return removed_while_busy_retried([&] { return folder ? ::rmdir(name.constData()) : ::unlink(name.constData()); });
}

// The guard beside a claim ("<claim>.guard"), under which its file is made and removed: a file
// made by an exclusive create, which the file's server decides (sshfs answers EPERM where the
// name is taken), holding a token of its own, or on smbnetfs a folder made by mkdir (a folder
// can't be the guard everywhere: sshfs keeps a folder another mount removed for 20 s, where a
// file's open asks its server). Held for milliseconds. One that stands, of either kind, dated
// further than the bound from its server's time now, that has stood the same at the looks of this
// program's takers for a second, was left by a program that ended inside it, and is removed, where
// it is still the one seen.
class claim_guard {
public:
    claim_guard(const QString& claim, bool as_folder, exclusive_claim::sightings& seen)
        : path_(claim + QStringLiteral(".guard")), clock_probe_(claim + QStringLiteral(".clock")), as_folder_(as_folder) {
        for (int tries = 0; tries < 2; ++tries) {
            if (make()) {
                seen.guard.reset();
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
            const auto now = std::chrono::steady_clock::now();
            if (!seen.guard || seen.guard->identity != standing.identity)
                seen.guard = exclusive_claim::sightings::guard_seen{standing.identity, now, {}, false};
            if (!left_behind(*seen.guard, standing, now))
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
    ~claim_guard() {
        if (status_ == exclusive_claim::state::held && still_this_one())
            remove_guard(path_, as_folder_);
    }
    claim_guard(const claim_guard&) = delete;
    claim_guard& operator=(const claim_guard&) = delete;

    exclusive_claim::state status() const { return status_; }
    const QString& error() const { return error_; }
    int error_number() const { return error_number_; }
    const QString& path() const { return path_; }
    // The server's time when this guard was made: what the claims judged under it are aged
    // against.
    nanoseconds made_at() const { return made_at_; }

    // Whether the guard at the path is still this one: a taker held up inside it for longer than
    // the bound may have had it taken for left behind.
    bool still_this_one() const { return look_at_guard(path_).identity == identity_; }

private:
    // Whether the guard `standing`, seen so since `seen.since`, was left by a program that ended:
    // it has stood the same at this program's looks for a second, and is dated further than the
    // bound from its server's time now. That time is read once for each guard seen, from a file
    // made beside it (this machine's clock may be off from the server's by any amount, and a
    // holder stopped for a second inside its guard is alive); where none can be made, or the guard
    // has no time, it has stood the same at those looks for the whole bound.
    bool left_behind(exclusive_claim::sightings::guard_seen& seen, const guard_look& standing,
                     std::chrono::steady_clock::time_point now) const {
        const auto seen_for = now - seen.since;
        if (seen_for < std::chrono::seconds(1))
            return false;
        if (seen_for >= exclusive_claim::unanswered_bound)
            return true;
        if (!standing.modified)
            return false;
        if (!seen.server_clock_read) {
            seen.server_clock_read = true;
            if (const std::optional<nanoseconds> server_now = server_time_now())
                seen.server_clock = exclusive_claim::sightings::clock_reading{*server_now, now};
        }
        if (!seen.server_clock)
            return false;
        const nanoseconds server_now = seen.server_clock->server + (now - seen.server_clock->at);
        return further_apart_than(server_now, *standing.modified, exclusive_claim::unanswered_bound);
    }

    // The server's time now, as it dates a file it makes: a file of this program's, made beside
    // the guard and removed at once (one that a program ended beside it left is removed first).
    std::optional<nanoseconds> server_time_now() const {
        remove_closed_file(clock_probe_);
        file_descriptor fd(::open(native(clock_probe_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0600));
        if (!fd.valid())
            return std::nullopt;
        const std::optional<file_state> made = file_state_of_open_file(fd.get());
        fd.close();
        remove_closed_file(clock_probe_);
        if (!made)
            return std::nullopt;
        return made->modified;
    }

    // Makes the guard, with its token; false where it can't be: for one that stands (errno says
    // so), or with `error_` saying why.
    bool make() {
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

    void fail(int error, const QString& why) {
        status_ = exclusive_claim::state::failed;
        error_number_ = error;
        error_ = why;
    }

    QString path_;
    QString clock_probe_;  // the file that tells the server's time
    bool as_folder_;
    exclusive_claim::state status_ = exclusive_claim::state::failed;
    QString error_;
    int error_number_ = 0;
    QByteArray identity_;
    nanoseconds made_at_{0};
};

}  // namespace

bool remove_closed_file(const QString& path) {
    const QByteArray name = native(path);
    return removed_while_busy_retried([&name] { return ::unlink(name.constData()); });
}

exclusive_claim::exclusive_claim(const QString& path, int wait_ms, std::shared_ptr<sightings> seen)
    : path_(path), guard_as_folder_(on_smbnetfs(QFileInfo(path).absolutePath())),
      seen_(seen ? std::move(seen) : std::make_shared<sightings>()) {
    QElapsedTimer waited;
    waited.start();
    // A share that does not answer is waited for as a holder is: smbnetfs answers nothing for 3
    // seconds while it connects again, as it does now and then where two of its mounts share a
    // folder.
    const auto worth_waiting = [this] {
        return status_ == state::busy || (status_ == state::failed && share_does_not_answer(error_number_));
    };
    for (take(); worth_waiting() && waited.elapsed() < wait_ms; take())
        QThread::msleep(QRandomGenerator::global()->bounded(poll_least_ms, poll_most_ms + 1));
}

void exclusive_claim::take() {
    const QByteArray name = native(path_);
    error_.clear();
    error_number_ = 0;
    in_the_way_ = path_;
    // A claim held by another program is found without the guard, which its holder needs to let
    // go of it; by this machine's clock, which only decides whether to go for the guard.
    const judgement first = judge(path_, real_time_now());
    if (first.found == judgement::verdict::live || first.found == judgement::verdict::unusable) {
        status_ = first.found == judgement::verdict::live ? state::busy : state::failed;
        error_ = first.why_unusable;
        return;
    }
    for (int tries = 0; tries < creates_per_try; ++tries) {
        const claim_guard guard(path_, guard_as_folder_, *seen_);
        if (guard.status() != state::held) {
            status_ = guard.status();
            error_ = guard.error();
            error_number_ = guard.error_number();
            in_the_way_ = guard.path();
            return;
        }
        file_descriptor fd(::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid()) {
            // Locked before the token is written: a judge on this mount that finds the file with
            // no whole token yet, or locked, takes it as live.
            QElapsedTimer locking;
            locking.start();
            int lock_error = 0;
            while ((lock_error = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno) == EWOULDBLOCK &&
                   locking.elapsed() < 100)
                QThread::msleep(1);  // a judge's look takes microseconds
            struct stat info {};
            const int error = lock_error != 0 ? lock_error : ::fstat(fd.get(), &info) != 0 ? errno : 0;
            const QByteArray token = new_token(info.st_dev);
            if (error != 0 || ::write(fd.get(), token.constData(), std::size_t(token.size())) != token.size()) {
                error_number_ = error != 0 ? error : errno;
                error_ = system_error(error_number_);
                fd.close();
                remove_closed_file(path_);
                status_ = error == EWOULDBLOCK ? state::busy : state::failed;
                return;
            }
            ::fdatasync(fd.get());
            const std::optional<file_state> made = file_state_of_open_file(fd.get());
            taken_at_ = made ? made->modified : guard.made_at();
            fd_ = fd.release();
            token_ = token;
            status_ = state::held;
            error_.clear();
            in_the_way_.clear();
            return;
        }
        // sshfs answers an exclusive create of a name its server has with EPERM. Where nothing
        // stands there, the create failed for a reason of its own.
        const int error = errno;
        const judgement standing = judge(path_, guard.made_at());
        if (error != EEXIST && error != EPERM && standing.found == judgement::verdict::vanished) {
            error_ = why_lock_not_opened(path_, error);
            error_number_ = error;
            status_ = state::failed;
            return;
        }
        switch (standing.found) {
        case judgement::verdict::live: status_ = state::busy; return;
        case judgement::verdict::unusable:
            error_ = standing.why_unusable;
            status_ = state::failed;
            return;
        case judgement::verdict::gone:
            // Under the guard nobody makes or removes it meanwhile, unless this taker was held up
            // for longer than the bound and its guard was taken for left behind: removed only while
            // the guard is still this one and the claim the one judged. One that some program
            // keeps open (an SMB server refuses to remove it) has a live holder.
            if (!guard.still_this_one() || !still_holds(path_, standing.token) || !remove_closed_file(path_)) {
                status_ = state::busy;
                return;
            }
            break;
        case judgement::verdict::vanished:
            if (standing.error != 0 && standing.error != ENOENT) {
                error_ = standing.why_unusable;
                error_number_ = standing.error;
            }
            break;
        }
    }
    // It kept coming back: other programs take it in turn; or the share kept failing to answer.
    status_ = error_.isEmpty() ? state::busy : state::failed;
}

bool exclusive_claim::still_stands() const {
    return fd_ >= 0 && still_holds(path_, token_);
}

exclusive_claim::~exclusive_claim() {
    release();
}

exclusive_claim::exclusive_claim(exclusive_claim&& other) noexcept
    : path_(std::move(other.path_)), guard_as_folder_(other.guard_as_folder_), seen_(std::move(other.seen_)),
      fd_(std::exchange(other.fd_, -1)), token_(std::move(other.token_)), taken_at_(other.taken_at_),
      status_(std::exchange(other.status_, state::failed)), error_(std::move(other.error_)),
      error_number_(other.error_number_), in_the_way_(std::move(other.in_the_way_)) {}

exclusive_claim& exclusive_claim::operator=(exclusive_claim&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        guard_as_folder_ = other.guard_as_folder_;
        seen_ = std::move(other.seen_);
        fd_ = std::exchange(other.fd_, -1);
        token_ = std::move(other.token_);
        taken_at_ = other.taken_at_;
        status_ = std::exchange(other.status_, state::failed);
        error_ = std::move(other.error_);
        error_number_ = other.error_number_;
        in_the_way_ = std::move(other.in_the_way_);
    }
    return *this;
}

void exclusive_claim::release() noexcept {
    if (fd_ < 0)
        return;
    // Marked as let go of first, in place: where the file stays (the guard can't be had, or the
    // server refuses its removal while a program that waits for it has it open to look at it),
    // every judge takes it as gone at once.
    const QByteArray let_go = let_go_start + token_.mid(int(sizeof token_start) - 1);
    if (::pwrite(fd_, let_go.constData(), std::size_t(let_go.size()), 0) == let_go.size() && ::fdatasync(fd_) == 0)
        token_ = let_go;
    // Removed under the guard, where it is still this holder's, so that a claim another program
    // made meanwhile (having taken this holder for gone) is not removed.
    QElapsedTimer waited;
    waited.start();
    std::optional<claim_guard> guard;
    while (guard.emplace(path_, guard_as_folder_, *seen_).status() == state::busy &&
           waited.elapsed() < guard_wait_on_release.count())
        QThread::msleep(5);
    // Removed while still held: whoever opens it meanwhile finds it locked, then gone. Where the
    // server refuses that (SMB), removed as a closed file.
    const bool ours = guard->status() == state::held && still_stands();
    const bool removed = ours && ::unlink(native(path_).constData()) == 0;
    ::close(fd_);
    fd_ = -1;
    status_ = state::failed;
    if (ours && !removed)
        remove_closed_file(path_);
}

}  // namespace qv
