/*
 * Builds the lines a token holds of its maker and gets a just-made token file written whole to its
 * server: the maker flocks it with flock_for_holder, writes with write_token_whole, and where that
 * fails removes its part with remove_part_of.
 */
#include <qv/services/settings/claim_token.h>

#include <qv/image/fresh_file.h>
#include <qv/image/read_lease.h>
#include <qv/services/settings/take_away.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qv {

namespace {

QByteArray line(const char* name, const QByteArray& value) {
    return QByteArray(name) + ": " + value + '\n';
}

}  // namespace

QByteArray own_lines() {
    QRandomGenerator* random = QRandomGenerator::system();
    // Two 64-bit random numbers in unpadded hex, one after the other.
    const QByteArray number = QByteArray::number(random->generate64(), 16) + QByteArray::number(random->generate64(), 16);
    return "random: " + number + "\nhost: " + QSysInfo::machineHostName().toUtf8() + '\n';
}

QByteArray maker_lines(dev_t device) {
    return line("machine", QSysInfo::machineUniqueId()) + line("boot", QSysInfo::bootUniqueId()) +
           line("device", QByteArray::number(quint64(major(device))) + ':' + QByteArray::number(quint64(minor(device))));
}

bool made_through_this_mount(const QByteArray& token, dev_t device) {
    // The leading newline makes the machine line start a line of its own; the ending check rejects
    // a token cut short.
    return token.endsWith("end\n") && token.contains('\n' + maker_lines(device));
}

int flock_for_holder(int fd) {
    QElapsedTimer locking;
    locking.start();
    int error = 0;
    // Retries every 1 ms for up to 100 ms while the flock is held elsewhere; any other error ends
    // the loop at once.
    while ((error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno) == EWOULDBLOCK && locking.elapsed() < 100)
        QThread::msleep(1);
    return error;
}

bool push_to_server(int fd) {
    return seen_through_this_kernel_only(fd) || ::fdatasync(fd) == 0;
}

token_write write_token_whole(int fd, const QString& path, const QByteArray& token) {
    const ssize_t written = ::write(fd, token.constData(), std::size_t(token.size()));
    if (written != token.size())
        return {written < 0 ? errno : ENOSPC};  // cut short: no more room
    // What this kernel took every program on this machine's disks sees.
    if (seen_through_this_kernel_only(fd))
        return {};
    if (::fdatasync(fd) != 0)
        return {errno};
    const small_file_look back = look_at_small_file(path);
    // A file gone meanwhile is no longer this program's, so nothing is met; any other open error
    // is the read-back's.
    if (!back.fd.valid())
        return back.error == ENOENT ? token_write{} : token_write{back.error, true};
    if (back.read_error != 0)
        return {back.read_error, true};
    // A read-back equal to the token, or not a start of it (another's), meets nothing; a shorter
    // start, e.g. empty or cut short, is EIO.
    return back.head == token || !token.startsWith(back.head) ? token_write{} : token_write{EIO};
}

QString not_read_back(const QString& path, int error) {
    return QStringLiteral("\"%1\" could not be read back as this program wrote it (%2)")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

void remove_part_of(const QString& path, const QByteArray& token) {
    take_away_if(path, false, [&token](const QString& moved) { return token.startsWith(look_at_small_file(moved).head); });
}

}  // namespace qv
