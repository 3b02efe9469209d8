#pragma once
// An exclusive lock that processes take on a file of its own: an flock on a lock file, made when
// the lock is taken and removed when it is let go, so nothing stays behind. The kernel drops the
// lock of a process that dies, so a crash leaves nothing that blocks, and a lock, not a process
// id, tells a live holder (also one in another process-id namespace).
#include <QString>

namespace qv {

class lock_file {
public:
    enum class state { held, busy, failed };

    lock_file() = default;
    // Takes the lock on `path`; while another holder has it, waits up to `wait_ms` for it to let
    // go (0: not at all).
    explicit lock_file(const QString& path, int wait_ms = 0);
    // Lets go of the lock and removes the file.
    ~lock_file();
    lock_file(lock_file&& other) noexcept;
    lock_file& operator=(lock_file&& other) noexcept;
    lock_file(const lock_file&) = delete;
    lock_file& operator=(const lock_file&) = delete;

    // held: this object has the lock; busy: another holder has it; failed: the file can't be
    // used, and error() says why as a clause ("it belongs to user id 0", "it is a folder").
    state status() const { return status_; }
    const QString& error() const { return error_; }

private:
    // One try, without waiting.
    void take();
    void release() noexcept;

    QString path_;
    int fd_ = -1;
    state status_ = state::failed;
    QString error_;
};

// Why the lock file at `path` could not be opened (`open_error`), as a clause: what stands at its
// name in its place ("it is a folder", "it is a symbolic link"), or whose file it is where the
// system refused access ("it belongs to user id 0"), else the system's words (a share that
// answers ENOENT or EIO for a file another machine just removed says so, whoever owns it).
QString why_lock_not_opened(const QString& path, int open_error);

}  // namespace qv
