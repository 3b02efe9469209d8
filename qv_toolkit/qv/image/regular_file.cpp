/*
 * Reads files into memory, or into QImages, only after making sure they are regular files.
 * open_regular_file is the gate: it opens without blocking, checks the kind with fstat, and hands
 * the descriptor to a QFile. read_whole_file and read_open_file then take the content under a size
 * limit, and read_regular_file chains the open and the read. Refusals come back as clauses, either
 * returned or written through a why pointer.
 */
#include <qv/image/regular_file.h>

#include <qv/image/file_descriptor.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

QString system_error(int error_number) {
    return QString::fromLocal8Bit(std::strerror(error_number));
}

// Sets why only when the caller asked for it and always gives no content, so callers can return
// its result directly.
std::optional<QByteArray> refused(const QString& reason, QString* why) {
    if (why)
        *why = reason;
    return std::nullopt;
}

// QImage(path) takes the name's suffix as the format to try first, then the contents tell.
QImage read_image(QIODevice& device, const QString& name) {
    QImageReader reader(&device, QFileInfo(name).suffix().toLower().toLatin1());
    return reader.read();
}

}  // namespace

QString larger_than(qint64 bytes) {
    return QStringLiteral("it is larger than %1 bytes").arg(bytes);
}

// Any other kind of file gets the general clause.
QString not_a_regular_file(unsigned int mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is not a regular file");
}

QString open_regular_file(QFile& file, const QString& path, int* open_error) {
    // Closing first lets the same QFile be reused for another path.
    file.close();
    if (open_error)
        *open_error = 0;
    // Qt resource paths have no file descriptor, so QFile opens them itself.
    if (path.startsWith(QLatin1Char(':'))) {
        file.setFileName(path);
        return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
    }
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; O_NOCTTY keeps a terminal
    // device from becoming the controlling terminal.
    file_descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        // errno is saved at once because the calls that follow may overwrite it.
        const int error = errno;
        if (open_error)
            *open_error = error;
        return system_error(error);
    }
    struct stat info {};
    // fstat on the opened descriptor describes the very file that was opened, not whatever the
    // path names a moment later.
    if (::fstat(fd.get(), &info) != 0)
        return system_error(errno);
    if (!S_ISREG(info.st_mode))
        return not_a_regular_file(info.st_mode);
    // Reads from here on wait as reads of a file do.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile closes the descriptor, so it is released below only after the
    // open succeeded.
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return file.errorString();
    fd.release();
    return QString();
}

std::optional<QByteArray> read_whole_file(QFile& file, qint64 max_bytes) {
    max_bytes = std::min(max_bytes, largest_whole_file);
    const qint64 length = std::max(file.size(), qint64(0));
    if (length > max_bytes)
        return std::nullopt;
    // A failed seek gives empty content rather than nothing; read_open_file then reports the
    // file's error.
    if (!file.seek(0))
        return QByteArray();
    // One byte beyond the length shows a file that grew past the limit since it was measured.
    QByteArray content = file.read(length + 1);
    if (content.size() > max_bytes)
        return std::nullopt;
    if (content.size() > length)
        content.truncate(static_cast<int>(length));
    return content;
}

std::optional<QByteArray> read_open_file(QFile& file, qint64 max_bytes, QString* why) {
    std::optional<QByteArray> content = read_whole_file(file, max_bytes);
    if (!content)
        return refused(larger_than(std::min(max_bytes, largest_whole_file)), why);
    // A seek or read failure shows only in the file's error state, not in the content returned.
    if (file.error() != QFileDevice::NoError)
        return refused(file.errorString(), why);
    return content;
}

std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes, QString* why) {
    QFile file;
    const QString refusal = open_regular_file(file, path);
    if (!refusal.isEmpty())
        return refused(refusal, why);
    return read_open_file(file, max_bytes, why);
}

// The name serves only for its suffix, the format tried first.
QImage image_from_bytes(const QByteArray& bytes, const QString& name) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return read_image(buffer, name);
}

QImage read_image_with_qt(const QString& path) {
    // Resource paths skip the regular-file check, as QImage(path) would read them.
    if (path.startsWith(QLatin1Char(':')))
        return QImage(path);
    QFile file;
    // Any refusal (folder, FIFO, device or failed open) gives a null image, with no reason kept.
    if (!open_regular_file(file, path).isEmpty())
        return QImage();
    return read_image(file, path);
}

}  // namespace qv
