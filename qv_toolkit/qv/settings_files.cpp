#include <qv/settings_files.h>

#include <qv/regular_file.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace qv {

QStringList default_scope_files() {
    // Where QSettings looks on Linux: its user folder is the generic configuration location,
    // its system folder Qt's settings path (/etc/xdg).
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QStringList files;
    for (const QString& folder : {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                  QLibraryInfo::location(QLibraryInfo::SettingsPath)}) {
        files << folder + QLatin1Char('/') + organisation + QLatin1Char('/') + application + QStringLiteral(".conf");
        files << folder + QLatin1Char('/') + organisation + QStringLiteral(".conf");
    }
    return files;
}

QString why_not_a_settings_file(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    return S_ISREG(info.st_mode) ? QString() : not_a_regular_file(info.st_mode);
}

}  // namespace qv
