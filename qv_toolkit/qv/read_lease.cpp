#include <qv/read_lease.h>

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/vfs.h>

namespace qv {

namespace {

// A broken lease is told by a signal, SIGIO unless another is set, and SIGIO ends the process.
// SIGURG is ignored unless a program asks for it; a lease is taken only while it still is.
constexpr int lease_break_signal = SIGURG;

bool break_signal_is_harmless() {
    struct sigaction current {};
    return ::sigaction(lease_break_signal, nullptr, &current) == 0 &&
           (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) && !(current.sa_flags & SA_SIGINFO);
}

// The local file systems whose leases every writer breaks.
bool keeps_leases_for_every_writer(int fd) {
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

}  // namespace

read_lease::read_lease(int fd, bool wanted) : fd_(fd) {
    if (!wanted || !break_signal_is_harmless() || !keeps_leases_for_every_writer(fd_))
        return;
    if (::fcntl(fd_, F_SETSIG, lease_break_signal) != 0)
        return;
    if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0)
        outcome_ = outcome::held;
    else if (errno == EAGAIN)
        outcome_ = outcome::writer_present;
    // Anything else (EACCES: another user's file, without the right to lease it): none.
}

read_lease::~read_lease() {
    if (outcome_ == outcome::held)
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
}

bool read_lease::unbroken() const {
    // While a lease is being broken it reads as the type it is broken to: F_UNLCK.
    return outcome_ == outcome::held && ::fcntl(fd_, F_GETLEASE) == F_RDLCK;
}

}  // namespace qv
