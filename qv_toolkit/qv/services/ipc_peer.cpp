/*
 * Asks the kernel for the peer's credentials through SO_PEERCRED on the socket's descriptor, and
 * compares the peer's uid with this process's effective uid.
 */
#include <qv/services/ipc_peer.h>

#include <sys/socket.h>
#include <unistd.h>

namespace qv {

std::optional<uid_t> ipc_peer_user(const QLocalSocket& socket) {
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // A failed call and a reply shorter than ucred both count as unknown, which
    // ipc_peer_is_same_user treats as another user.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

bool ipc_peer_is_same_user(const QLocalSocket& socket) {
    const std::optional<uid_t> user = ipc_peer_user(socket);
    return user && *user == ::geteuid();
}

}  // namespace qv
