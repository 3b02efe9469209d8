/*
 * Composes the lines of a claim token: a random part and the host name for the claimant, the
 * machine, boot and device lines for the mount, and a test that a token holds those lines and is
 * complete.
 */
#include <qv/services/claim_token.h>

#include <QRandomGenerator>
#include <QString>
#include <QSysInfo>

#include <sys/sysmacros.h>

namespace qv {

namespace {

QByteArray line(const char* name, const QByteArray& value) {
    return QByteArray(name) + ": " + value + '\n';
}

}  // namespace

QByteArray own_lines() {
    QRandomGenerator* random = QRandomGenerator::system();
    // Two 64-bit draws from the system generator, each written in hexadecimal.
    const QByteArray number = QByteArray::number(random->generate64(), 16) + QByteArray::number(random->generate64(), 16);
    return "random: " + number + "\nhost: " + QSysInfo::machineHostName().toUtf8() + '\n';
}

QByteArray maker_lines(dev_t device) {
    return line("machine", QSysInfo::machineUniqueId()) + line("boot", QSysInfo::bootUniqueId()) +
           line("device", QByteArray::number(quint64(major(device))) + ':' + QByteArray::number(quint64(minor(device))));
}

bool made_through_this_mount(const QByteArray& token, dev_t device) {
    // The leading newline ties the match to the start of a line; the end marker requires the token
    // to have been finished.
    return token.endsWith("end\n") && token.contains('\n' + maker_lines(device));
}

}  // namespace qv
