#include <qv/exclusive_claim.h>

#include <qv/file_descriptor.h>
#include <qv/whole_version.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

namespace qv {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// How long a removal refused because someone has the file open is tried again: the release of a
// close that was just made takes milliseconds to reach an SMB server.
constexpr milliseconds removal_retries{200};
// How long a holder that lets go waits for the guard: a mount's cache may show a guard another
// mount removed for a second (the kernel's entry timeout), and a claim left without it counts as
// held, for the programs on other mounts, until it is older than the bound.
constexpr milliseconds guard_wait_on_release{2000};
// How many times one try creates the claim again after the one it met went away.
constexpr int creates_per_try = 8;

QString system_error(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The token's first and last lines: a claim without both is still being written.
const QByteArray token_start = "rotavue claim\n";
const QByteArray token_end = "end\n";

QByteArray identity_line(const char* name, const QByteArray& value) {
    return QByteArray(name) + ": " + value + '\n';
}

// What tells a claim made through the mount of `device` on this machine since its boot.
QByteArray maker_identity(dev_t device) {
    return identity_line("machine", QSysInfo::machineUniqueId()) + identity_line("boot", QSysInfo::bootUniqueId()) +
           identity_line("device", QByteArray::number(quint64(major(device))) + ':' + QByteArray::number(quint64(minor(device))));
}

QByteArray new_token(dev_t device) {
    QRandomGenerator* random = QRandomGenerator::system();
    const QByteArray number = QByteArray::number(random->generate64(), 16) + QByteArray::number(random->generate64(), 16);
    return token_start + identity_line("random", number) + identity_line("host", QSysInfo::machineHostName().toUtf8()) +
           maker_identity(device) + token_end;
}

bool whole_token(const QByteArray& token) {
    return token.startsWith(token_start) && token.endsWith(token_end);
}

bool made_through_this_mount(const QByteArray& token, dev_t device) {
    return whole_token(token) && token.contains(maker_identity(device));
}

nanoseconds real_time_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

bool older_than_the_bound(const file_state& state) {
    const nanoseconds age = real_time_now() - state.modified;
    // A server whose clock runs ahead dates a claim ahead: as far ahead counts as that old.
    return age > exclusive_claim::unanswered_bound || -age > exclusive_claim::unanswered_bound;
}

// Why the claim file at `path` can't be opened (`open_error`), as a clause: what stands there in
// its place, or whose file it is where the system refused access, else the system's words.
QString why_not_opened(const QString& path, int open_error) {
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return system_error(open_error);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if ((open_error == EACCES || open_error == EPERM) && info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to user id %1").arg(info.st_uid);
    return system_error(open_error);
}

// What a look at a claim that stands finds.
struct judgement {
    enum class verdict { live, gone, vanished, unusable } found = verdict::live;
    QByteArray token;
    QString why_unusable;  // and for one that vanished, why it could not be opened
    int error = 0;         // of the open, where it failed
};

// Opens the claim at `path` (for reading only: no holder's lock is disturbed), reads its token
// and tries its flock, as the server has it now.
judgement judge(const QString& path) {
    judgement judged;
    const file_descriptor fd(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        // A claim that was removed meanwhile, elsewhere, may still have been shown by this mount's
        // cache to the create: it is gone, and the create is tried again. So is one that a share
        // could not answer for now (EIO, ESTALE): tried again, and named if that stays.
        const bool stands_in_the_way = error == EACCES || error == EPERM || error == ELOOP || error == ENOTDIR;
        judged.found = stands_in_the_way ? judgement::verdict::unusable : judgement::verdict::vanished;
        judged.why_unusable = why_not_opened(path, error);
        judged.error = error;
        return judged;
    }
    struct stat kind {};
    if (::fstat(fd.get(), &kind) != 0) {
        judged.found = judgement::verdict::vanished;
        judged.error = errno;
        judged.why_unusable = system_error(errno);
        return judged;
    }
    if (!S_ISREG(kind.st_mode)) {
        judged.found = judgement::verdict::unusable;
        judged.why_unusable = S_ISDIR(kind.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        return judged;
    }
    const std::optional<file_state> state = file_state_of_open_file(fd.get());
    char bytes[4096];
    const ssize_t got = ::pread(fd.get(), bytes, sizeof bytes, 0);
    judged.token = QByteArray(bytes, got > 0 ? int(got) : 0);
    const int lock_error = ::flock(fd.get(), LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
    if (lock_error == EWOULDBLOCK)
        return judged;  // its holder, on this mount
    // Where the file system takes no flock, nothing but the age tells.
    if (lock_error == 0 && made_through_this_mount(judged.token, kind.st_dev)) {
        judged.found = judgement::verdict::gone;  // the flock tells: nobody holds it
        return judged;
    }
    judged.found = state && older_than_the_bound(*state) ? judgement::verdict::gone : judgement::verdict::live;
    return judged;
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

// The guard beside a claim ("<claim>.guard"), under which its file is made and removed: a file
// made by an exclusive create, which the file's server decides (sshfs answers EPERM where the
// name is taken), or on smbnetfs a folder made by mkdir (a folder can't be the guard everywhere:
// sshfs keeps a folder another mount removed for 20 s, where a file's open asks its server).
// Held for milliseconds; one that stands for longer than the bound by its server's time, and has
// stood at every look of this holder's for a second, was left by a program that ended inside
// them, and is removed.
class claim_guard {
public:
    claim_guard(const QString& claim, bool as_folder, std::optional<std::chrono::steady_clock::time_point>& busy_since)
        : path_(claim + QStringLiteral(".guard")), as_folder_(as_folder) {
        for (int tries = 0; tries < 2; ++tries) {
            if (make()) {
                busy_since.reset();
                status_ = exclusive_claim::state::held;
                return;
            }
            // A guard that stands is answered EEXIST, EPERM by sshfs, and EIO by smbnetfs where
            // its cache still says the name is free.
            const int error = errno;
            if (error != EEXIST && error != EPERM && error != EIO) {
                error_ = system_error(error);
                return;
            }
            const file_descriptor standing(::open(native(path_).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!standing.valid() && errno == ELOOP) {
                error_ = QStringLiteral("\"%1\" stands in its way: it is a symbolic link").arg(path_);
                return;
            }
            if (!standing.valid() && error != EIO)
                continue;  // gone: this mount's cache still showed it
            status_ = exclusive_claim::state::busy;
            const auto now = std::chrono::steady_clock::now();
            if (!busy_since)
                busy_since = now;
            const std::optional<file_state> state = standing.valid() ? file_state_of_open_file(standing.get()) : std::nullopt;
            if (now - *busy_since < std::chrono::seconds(1) || !state || !older_than_the_bound(*state) || !remove())
                return;
        }
        status_ = exclusive_claim::state::busy;  // it kept coming back
    }
    ~claim_guard() {
        if (status_ == exclusive_claim::state::held)
            remove();
    }
    claim_guard(const claim_guard&) = delete;
    claim_guard& operator=(const claim_guard&) = delete;

    exclusive_claim::state status() const { return status_; }
    const QString& error() const { return error_; }

private:
    bool make() const {
        if (as_folder_)
            return ::mkdir(native(path_).constData(), 0700) == 0;
        return file_descriptor(::open(native(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600))
            .valid();
    }
    bool remove() const {
        if (!as_folder_)
            return remove_closed_file(path_);
        QElapsedTimer tried;
        tried.start();
        while (::rmdir(native(path_).constData()) != 0)
            if (errno != EBUSY || tried.elapsed() >= removal_retries.count())
                return errno == ENOENT;
            else
                QThread::msleep(5);
        return true;
    }

    QString path_;
    bool as_folder_;
    exclusive_claim::state status_ = exclusive_claim::state::failed;
    QString error_;
};

}  // namespace

bool remove_closed_file(const QString& path) {
    QElapsedTimer tried;
    tried.start();
    for (;;) {
        if (::unlink(native(path).constData()) == 0 || errno == ENOENT)
            return true;
        if (errno != EBUSY || tried.elapsed() >= removal_retries.count())
            return false;
        QThread::msleep(5);
    }
}

exclusive_claim::exclusive_claim(const QString& path, int wait_ms)
    : path_(path), guard_as_folder_(on_smbnetfs(QFileInfo(path).absolutePath())) {
    QElapsedTimer waited;
    waited.start();
    for (take(); status_ == state::busy && waited.elapsed() < wait_ms; take())
        QThread::msleep(5);
}

void exclusive_claim::take() {
    const QByteArray name = native(path_);
    error_.clear();
    // A claim held by another program is found without the guard, which its holder needs to let
    // go of it.
    const judgement first = judge(path_);
    if (first.found == judgement::verdict::live || first.found == judgement::verdict::unusable) {
        status_ = first.found == judgement::verdict::live ? state::busy : state::failed;
        error_ = first.why_unusable;
        return;
    }
    for (int tries = 0; tries < creates_per_try; ++tries) {
        const claim_guard guard(path_, guard_as_folder_, guard_busy_since_);
        if (guard.status() != state::held) {
            status_ = guard.status();
            error_ = guard.error();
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
            ::fstat(fd.get(), &info);
            const QByteArray token = new_token(info.st_dev);
            if (lock_error == EWOULDBLOCK || ::write(fd.get(), token.constData(), std::size_t(token.size())) != token.size()) {
                error_ = system_error(lock_error == EWOULDBLOCK ? EWOULDBLOCK : errno);
                fd.close();
                remove_closed_file(path_);
                status_ = lock_error == EWOULDBLOCK ? state::busy : state::failed;
                return;
            }
            ::fdatasync(fd.get());
            fd_ = fd.release();
            token_ = token;
            status_ = state::held;
            error_.clear();
            return;
        }
        // sshfs answers an exclusive create of a name its server has with EPERM. Where nothing
        // stands there, the create failed for a reason of its own.
        const int error = errno;
        const judgement standing = judge(path_);
        if (error != EEXIST && error != EPERM && standing.found == judgement::verdict::vanished) {
            error_ = why_not_opened(path_, error);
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
            // Under the guard nobody makes or removes it meanwhile. One that some program keeps
            // open (an SMB server refuses to remove it) has a live holder.
            if (!remove_closed_file(path_)) {
                status_ = state::busy;
                return;
            }
            break;
        case judgement::verdict::vanished:
            if (standing.error != 0 && standing.error != ENOENT)
                error_ = standing.why_unusable;
            break;
        }
    }
    // It kept coming back: other programs take it in turn; or the share kept failing to answer.
    status_ = error_.isEmpty() ? state::busy : state::failed;
}

bool exclusive_claim::still_stands() const {
    if (fd_ < 0)
        return false;
    const file_descriptor fd(::open(native(path_).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return false;
    file_state_of_open_file(fd.get());
    char bytes[4096];
    const ssize_t got = ::pread(fd.get(), bytes, sizeof bytes, 0);
    return got > 0 && QByteArray(bytes, int(got)) == token_;
}

exclusive_claim::~exclusive_claim() {
    release();
}

exclusive_claim::exclusive_claim(exclusive_claim&& other) noexcept
    : path_(std::move(other.path_)), guard_as_folder_(other.guard_as_folder_), guard_busy_since_(other.guard_busy_since_),
      fd_(std::exchange(other.fd_, -1)),
      token_(std::move(other.token_)),
      status_(std::exchange(other.status_, state::failed)), error_(std::move(other.error_)) {}

exclusive_claim& exclusive_claim::operator=(exclusive_claim&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        guard_as_folder_ = other.guard_as_folder_;
        guard_busy_since_ = other.guard_busy_since_;
        fd_ = std::exchange(other.fd_, -1);
        token_ = std::move(other.token_);
        status_ = std::exchange(other.status_, state::failed);
        error_ = std::move(other.error_);
    }
    return *this;
}

void exclusive_claim::release() noexcept {
    if (fd_ < 0)
        return;
    // Under the guard, so that a claim another program made meanwhile (having taken this holder
    // for gone) is not removed; where the guard stays busy, the claim is left to the others'
    // judgement (its flock is let go with its close).
    QElapsedTimer waited;
    waited.start();
    std::optional<claim_guard> guard;
    while (guard.emplace(path_, guard_as_folder_, guard_busy_since_).status() == state::busy &&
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
