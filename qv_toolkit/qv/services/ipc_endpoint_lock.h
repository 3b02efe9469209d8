#pragma once
// The claim on a remote-control name, held for as long as a server listens on it: an exclusive
// lock on a file beside the socket (lock_file.h), taken without waiting. Checking that nobody
// serves the name and listening on it are then one step: of two instances that start at the same
// moment, one holds the claim and the other gives up, instead of both listening and one of them
// on a socket nobody reaches. The kernel drops the claim of a process that dies, so a crash
// leaves nothing that blocks.
#include <qv/services/lock_file.h>

#include <QString>

namespace qv {

class ipc_endpoint_lock : public lock_file {
public:
    ipc_endpoint_lock() = default;
    // Tries to take the claim on `path` without waiting.
    explicit ipc_endpoint_lock(const QString& path) : lock_file(path) {}

    // The lock file of the local server of `name`: beside its socket, which is the name itself
    // when it is a path, else the name in the temporary folder (as QLocalServer places it).
    static QString path_for_server_name(const QString& name);
};

}  // namespace qv
