#pragma once
// Who is at the other end of a local socket. The remote-control channel serves only the user who
// runs the program; the kernel reports the peer's user for a Unix-domain socket (SO_PEERCRED).
#include <QLocalSocket>
#include <optional>
#include <sys/types.h>

namespace qv {

// The user id of the process at the other end of `socket`, or nothing when the socket is not
// connected or the system does not say.
std::optional<uid_t> ipc_peer_user(const QLocalSocket& socket);

// Whether that process runs as this process's effective user.
bool ipc_peer_is_same_user(const QLocalSocket& socket);

}  // namespace qv
