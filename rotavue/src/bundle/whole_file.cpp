#include "bundle/whole_file.h"

#include <qv/regular_file.h>

#include <QCoreApplication>
#include <QFile>

namespace bundle {

namespace {

QString translated(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

}  // namespace

std::optional<QByteArray> read_whole_file(QFile& file, qint64 max_bytes) {
    qint64 length = file.size();
    if (length < 0)
        length = 0;
    if (length > max_bytes)
        return std::nullopt;
    if (!file.seek(0))
        return QByteArray();
    // One byte beyond the length shows a file that grew past the cap since it was measured.
    QByteArray content = file.read(length + 1 <= max_bytes ? length + 1 : max_bytes + 1);
    if (content.size() > max_bytes)
        return std::nullopt;
    if (content.size() > length)
        content.truncate(static_cast<int>(length));
    return content;
}

file_content read_regular_file(const QString& path, qint64 max_bytes) {
    QFile file;
    const QString refused = qv::open_regular_file(file, path);
    if (!refused.isEmpty())
        return {{}, translated("The file \"%1\" can't be opened: %2.").arg(path, refused)};
    std::optional<QByteArray> content = read_whole_file(file, max_bytes);
    if (!content)
        return {{}, translated("The file \"%1\" is larger than %2 MB.").arg(path, megabytes(max_bytes))};
    if (file.error() != QFileDevice::NoError)
        return {{}, translated("The file \"%1\" can't be read: %2.").arg(path, file.errorString())};
    return {std::move(*content), {}};
}

}  // namespace bundle
