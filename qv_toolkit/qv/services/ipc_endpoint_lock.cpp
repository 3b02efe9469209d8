/*
 * Derives the lock path from the socket's location: "qv" gives "<temp>/qv.lock", and "/run/x"
 * gives "/run/x.lock".
 */
#include <qv/services/ipc_endpoint_lock.h>

#include <QDir>

namespace qv {

QString ipc_endpoint_lock::path_for_server_name(const QString& name) {
    const QString socket = name.startsWith(QLatin1Char('/')) ? name : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
    return socket + QStringLiteral(".lock");
}

}  // namespace qv
