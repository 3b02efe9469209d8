#include "bundle/whole_file.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {{}, translated("The file \"%1\" can't be opened: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {{}, translated("\"%1\" is not a regular file.").arg(path)};
    }
    if (info.st_size > max_bytes) {
        ::close(fd);
        return {{}, translated("The file \"%1\" is larger than %2 MB.").arg(path, megabytes(max_bytes))};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {{}, translated("The file \"%1\" can't be opened: %2.").arg(path, file.errorString())};
    }
    std::optional<QByteArray> content = read_whole_file(file, max_bytes);
    if (!content)
        return {{}, translated("The file \"%1\" is larger than %2 MB.").arg(path, megabytes(max_bytes))};
    if (file.error() != QFileDevice::NoError)
        return {{}, translated("The file \"%1\" can't be read: %2.").arg(path, file.errorString())};
    return {std::move(*content), {}};
}

}  // namespace bundle
