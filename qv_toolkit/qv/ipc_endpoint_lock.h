#pragma once
// The claim on a remote-control name, held for as long as a server listens on it: an exclusive
// flock on a file beside the socket. Checking that nobody serves the name and listening on it are
// then one step: of two instances that start at the same moment, one holds the claim and the
// other gives up, instead of both listening and one of them on a socket nobody reaches. The
// kernel drops the claim of a process that dies, so a crash leaves nothing that blocks.
#include <QString>

namespace qv {

class ipc_endpoint_lock {
public:
    enum class state { held, busy, failed };

    ipc_endpoint_lock() = default;
    // Tries to take the claim on `path` without waiting.
    explicit ipc_endpoint_lock(const QString& path);
    // Gives the claim up and removes the file.
    ~ipc_endpoint_lock();
    ipc_endpoint_lock(ipc_endpoint_lock&& other) noexcept;
    ipc_endpoint_lock& operator=(ipc_endpoint_lock&& other) noexcept;
    ipc_endpoint_lock(const ipc_endpoint_lock&) = delete;
    ipc_endpoint_lock& operator=(const ipc_endpoint_lock&) = delete;

    // held: this object has the claim; busy: another holder has it; failed: the file can't be
    // used (error() says why; for example it belongs to another user, or it is a link).
    state status() const { return status_; }
    const QString& error() const { return error_; }

    // The lock file of the local server of `name`: beside its socket, which is the name itself
    // when it is a path, else the name in the temporary folder (as QLocalServer places it).
    static QString path_for_server_name(const QString& name);

private:
    void release() noexcept;

    QString path_;
    int fd_ = -1;
    state status_ = state::failed;
    QString error_;
};

}  // namespace qv
