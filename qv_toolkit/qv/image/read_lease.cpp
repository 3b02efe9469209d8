#include <qv/image/read_lease.h>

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

// Network and cluster file systems, whose files other machines write without this kernel seeing
// it: a lease there would tell of this machine's writers only, and what the kernel answers is no
// sign of one (the NFS client answers as if a writer were there whenever it holds no delegation,
// so every file would read as held). No lease is taken there; the file's times alone tell.
//
// FUSE is not among them (sshfs, ntfs-3g, bindfs, fuse-overlayfs, virtiofs ...): the kernel keeps
// leases on its files as on a disk's, grants a read lease while no one has the file open for
// writing through the mount, and a writer's open through the mount breaks it. A writer behind the
// FUSE server (beneath the mount, on the server's machine) breaks none; the file's times, asked of
// the server, tell of that one as where no lease is had.
bool written_out_of_sight(unsigned long type) {
    switch (type) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case NCP_SUPER_MAGIC:
    case OCFS2_SUPER_MAGIC:
    case HOSTFS_SUPER_MAGIC:
    case 0x01161970:  // GFS2
    case 0x0BD00BD0:  // Lustre
    case 0x47504653:  // GPFS
    case 0x20030528:  // OrangeFS
    case 0x786F4256:  // VirtualBox shared folders
        return true;
    default:
        return false;
    }
}

// Whether every program opens the files of the file system `system` through this kernel: a FUSE
// mount's files are opened by its server too, and by other machines behind it.
bool seen_through_this_kernel_only(const struct statfs& system) {
    const auto type = static_cast<unsigned long>(system.f_type);
    return type != FUSE_SUPER_MAGIC && !written_out_of_sight(type);
}

// Whether a lease on the file tells of the writers that open it through this kernel.
bool leases_tell_of_writers(int fd) {
    struct statfs system {};
    return ::fstatfs(fd, &system) == 0 && !written_out_of_sight(static_cast<unsigned long>(system.f_type));
}

}  // namespace

bool seen_through_this_kernel_only(int fd) {
    struct statfs system {};
    return ::fstatfs(fd, &system) == 0 && seen_through_this_kernel_only(system);
}

bool seen_through_this_kernel_only(const char* folder) {
    struct statfs system {};
    return ::statfs(folder, &system) == 0 && seen_through_this_kernel_only(system);
}

bool open_nowhere_else(int fd) {
    if (!break_signal_is_harmless() || !seen_through_this_kernel_only(fd) || ::fcntl(fd, F_SETSIG, lease_break_signal) != 0 ||
        ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
        return false;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
}

read_lease::read_lease(int fd, bool wanted) : fd_(fd) {
    if (!wanted || !break_signal_is_harmless() || !leases_tell_of_writers(fd_))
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
