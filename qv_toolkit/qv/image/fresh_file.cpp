/*
 * Reads small files as their server currently has them: both readers open the path themselves,
 * take its state through the open descriptor, and then read by offset with pread. read_fresh_file
 * reads a regular file to its end in 64 KB blocks and fails if it grows past max_bytes.
 * look_at_small_file keeps the descriptor open and reads only the first 4 KB. Failures are
 * reported through the result's fields rather than thrown.
 */
#include <qv/image/fresh_file.h>

#include <qv/image/file_descriptor.h>

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

void failed(fresh_file& read, int error) {
    read.error = error;
    read.why = QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

fresh_file read_fresh_file(const QString& path, qint64 max_bytes) {
    fresh_file read;
    const file_descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // Only ENOENT counts as missing; every other open failure records errno and its text in
        // error and why.
        read.missing = errno == ENOENT;
        if (!read.missing)
            failed(read, errno);
        return read;
    }
    struct stat kind {};
    if (::fstat(fd.get(), &kind) != 0 || !S_ISREG(kind.st_mode)) {
        read.why = not_a_regular_file(kind.st_mode);
        return read;
    }
    read.mode = kind.st_mode;
    read.state = file_state_of_open_file(fd.get());
    if (!read.state) {
        failed(read, errno);
        return read;
    }
    // To the end, whatever size was said: the file may have grown since.
    QByteArray bytes;
    char block[65536];
    for (;;) {
        // Each block is read at the current length of bytes, so reading goes on until pread
        // returns 0, past any size reported earlier; EINTR retries the same offset.
        const ssize_t got = ::pread(fd.get(), block, sizeof block, bytes.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed(read, errno);
            return read;
        }
        if (got == 0)
            break;
        // The check happens before appending: with max_bytes 100000, a second full block brings
        // the total to 65536 + 65536 = 131072, which fails without keeping any contents.
        if (bytes.size() + got > max_bytes) {
            read.why = larger_than(max_bytes);
            return read;
        }
        bytes.append(block, int(got));
    }
    read.contents = bytes;
    return read;
}

small_file_look look_at_small_file(const QString& path) {
    small_file_look look;
    look.fd = file_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat kind {};
    if (!look.fd.valid() || ::fstat(look.fd.get(), &kind) != 0) {
        look.error = errno;
        // On failure the descriptor is closed here, so a look with an error never holds an open
        // file.
        look.fd.close();
        return look;
    }
    look.mode = kind.st_mode;
    look.device = kind.st_dev;
    // Asked of the server through the open file: also the size the kernel keeps is refreshed, so
    // the read is not cut at the size of a file that stood there before.
    look.state = file_state_of_open_file(look.fd.get());
    if (S_ISREG(kind.st_mode)) {
        char bytes[4096];
        const ssize_t got = ::pread(look.fd.get(), bytes, sizeof bytes, 0);
        look.read_error = got < 0 ? errno : 0;
        // A failed or empty read leaves head empty, with read_error telling the two cases apart.
        look.head = QByteArray(bytes, got > 0 ? int(got) : 0);
    }
    return look;
}

bool share_does_not_answer(int error) {
    switch (error) {
    case EIO:
    case ENOTCONN:
    case ETIMEDOUT:
    case ESTALE:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOLINK:
    case EREMOTEIO: return true;
    default: return false;
    }
}

}  // namespace qv
