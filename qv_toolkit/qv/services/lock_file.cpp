/*
 * Takes and lets go of an exclusive flock on a per-lock file. The constructor retries take() every
 * 5 ms until the lock is held, the try fails, or the wait runs out. take opens or creates the file
 * without following links, flocks it without blocking, and checks it is still the file at the
 * path. release unlinks the file, then closes it. Moves hand the descriptor over and leave the
 * source failed with no descriptor, so only one object ever releases.
 */
#include <qv/services/lock_file.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qv {

namespace {

QString system_error(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace

QString why_lock_not_opened(const QString& path, int open_error) {
    struct stat info {};
    // lstat, not stat, so a link at the path is reported as a link instead of describing its
    // target. The owner is only named for access errors.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return QStringLiteral("it is a folder");
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("it is a symbolic link");
        if ((open_error == EACCES || open_error == EPERM) && info.st_uid != ::geteuid())
            return QStringLiteral("it belongs to user id %1").arg(info.st_uid);
    }
    return system_error(open_error);
}

lock_file::lock_file(const QString& path, int wait_ms) : path_(path) {
    QElapsedTimer waited;
    waited.start();
    // Only busy retries; failed stops at once. With wait_ms 0, elapsed() < 0 is false, so there is
    // exactly one try.
    for (take(); status_ == state::busy && waited.elapsed() < wait_ms; take())
        QThread::msleep(5);
}

void lock_file::take() {
    const QByteArray native = QFile::encodeName(path_);
    // The holder removes the file when it lets go; a file locked after that is no longer the one
    // the path names, so the lock is taken again on the file that is there now.
    for (;;) {
        // O_NOFOLLOW refuses a symbolic link at the path. Mode 0600 lets only the owner open a
        // newly made file. O_CLOEXEC keeps child processes from inheriting the descriptor, and
        // with it the lock.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error_ = why_lock_not_opened(path_, errno);
            status_ = state::failed;
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            // EWOULDBLOCK means another open file holds the flock. The descriptor is closed either
            // way, so a busy or failed try keeps nothing open.
            if (why == EWOULDBLOCK) {
                status_ = state::busy;
            } else {
                error_ = system_error(why);
                status_ = state::failed;
            }
            return;
        }
        struct stat locked {}, named {};
        // If a holder unlinked the file between this open and flock, the locked inode no longer
        // matches the path, or lstat finds nothing. The descriptor is then closed and the loop
        // opens the new file.
        if (::fstat(fd, &locked) == 0 && ::lstat(native.constData(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            fd_ = fd;
            status_ = state::held;
            error_.clear();
            return;
        }
        ::close(fd);
    }
}

lock_file::~lock_file() {
    release();
}

lock_file::lock_file(lock_file&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), status_(other.status_),
      error_(std::move(other.error_)) {
    // The source keeps fd_ -1, so its destructor does nothing.
    other.status_ = state::failed;
}

lock_file& lock_file::operator=(lock_file&& other) noexcept {
    if (this != &other) {
        // Releases this object's own lock first; overwriting fd_ would otherwise leave that
        // descriptor open and locked.
        release();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        status_ = std::exchange(other.status_, state::failed);
        error_ = std::move(other.error_);
    }
    return *this;
}

void lock_file::release() noexcept {
    if (fd_ < 0)
        return;
    // Removed while still locked: whoever opened this file meanwhile finds it gone and tries again.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
    // error_ is left as it was; status_ failed marks that nothing is held.
    status_ = state::failed;
}

}  // namespace qv
