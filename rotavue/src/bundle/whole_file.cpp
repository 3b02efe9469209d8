/*
 * Reads a user-picked file in three checks in turn: it must open as a regular file, be read whole
 * within the byte cap, and leave no error on the device. The first check that fails becomes the
 * sentence returned, with empty bytes.
 */
#include "bundle/whole_file.h"

#include <qv/image/regular_file.h>

#include <QCoreApplication>
#include <QFile>

namespace bundle {

namespace {

QString translated(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

// The division rounds down, so the 64 MiB cap shows as "64".
QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

}  // namespace

file_content read_regular_file(const QString& path, qint64 max_bytes) {
    QFile file;
    const QString refused = qv::open_regular_file(file, path);
    if (!refused.isEmpty())
        return {{}, translated("The file \"%1\" can't be opened: %2.").arg(path, refused)};
    std::optional<QByteArray> content = qv::read_whole_file(file, max_bytes);
    if (!content)
        return {{}, translated("The file \"%1\" is larger than %2 MB.").arg(path, megabytes(max_bytes))};
    // A read fault is checked after content came back, so bytes read with an error are never
    // returned.
    if (file.error() != QFileDevice::NoError)
        return {{}, translated("The file \"%1\" can't be read: %2.").arg(path, file.errorString())};
    return {std::move(*content), {}};
}

}  // namespace bundle
