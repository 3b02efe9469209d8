#include <qv/settings_files.h>

#include <qv/regular_file.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace qv {

QStringList default_scope_files() {
    // Where QSettings looks on Linux: the user's configuration folder, then each folder of
    // $XDG_CONFIG_DIRS (/etc/xdg without it), as the generic configuration locations list them;
    // in each, the application's file before the organisation's.
    const QString organisation = QCoreApplication::organizationName();
    const QString application_file = organisation + QLatin1Char('/') + QCoreApplication::applicationName() +
                                     QStringLiteral(".conf");
    const QString organisation_file = organisation + QStringLiteral(".conf");
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    system.removeAll(user);
    QStringList files{user + QLatin1Char('/') + application_file, user + QLatin1Char('/') + organisation_file};
    for (const QString& folder : system)
        files << folder + QLatin1Char('/') + application_file;
    for (const QString& folder : system)
        files << folder + QLatin1Char('/') + organisation_file;
    return files;
}

QString why_not_a_settings_file(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    return S_ISREG(info.st_mode) ? QString() : not_a_regular_file(info.st_mode);
}

}  // namespace qv
