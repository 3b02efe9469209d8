#include <qv/services/settings/settings_files.h>

#include <qv/image/regular_file.h>

#include <stk/whole_file.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    // Without a home the user's folder is "//.config": named in the log as "/.config".
    for (QString& file : files)
        file = QDir::cleanPath(file);
    return files;
}

QString why_not_a_settings_file(const QString& path, int* error) {
    struct stat info {};
    const int failed = ::stat(QFile::encodeName(path).constData(), &info) == 0 || errno == ENOENT ? 0 : errno;
    if (error)
        *error = failed;
    if (failed)
        return QString::fromLocal8Bit(std::strerror(failed));
    return info.st_mode == 0 || S_ISREG(info.st_mode) ? QString() : not_a_regular_file(info.st_mode);  // 0: none
}

QString why_not_a_lock_file(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();  // none, or a folder that can't be searched: the write itself meets that
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link, not a regular file");
    return S_ISREG(info.st_mode) ? QString() : not_a_regular_file(info.st_mode);
}

namespace {

// Whether this process may do `what` (W_OK, X_OK ...) to `path`; errno tells why not.
bool may(const QString& path, int what) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), what, AT_EACCESS) == 0;
}

QString system_words(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace

QString file_written_for(const QString& path) {
    QString target = path;
    for (int depth = 0; depth < 40 && QFileInfo(target).isSymLink(); ++depth)
        target = QFileInfo(target).symLinkTarget();
    return target;
}

QString why_settings_not_written(const QString& path, qint64 size) {
    // Written through links, to the file they lead to.
    const QString target = file_written_for(path);
    const auto at = [&path](const QString& place, const QString& words) {
        return place == path ? words : QStringLiteral("\"%1\": %2").arg(place, words);
    };
    if (QFileInfo::exists(target) && !may(target, W_OK))
        return at(target, system_words(errno));
    const QString folder = QFileInfo(target).absolutePath();
    QString existing = folder;
    while (!QFileInfo(existing).isDir() && existing != QLatin1String("/"))
        existing = QFileInfo(existing).absolutePath();
    if (existing != folder) {
        // A write makes the folders of the settings file, not those of a file a link leads to.
        if (!may(existing, W_OK | X_OK))
            return at(existing, system_words(errno));
        return target == path ? QString() : at(folder, system_words(ENOENT));
    }
    if (!may(folder, W_OK | X_OK))
        return at(folder, system_words(errno));
    stk::whole_file trial(QFile::encodeName(target).toStdString());
    trial.write(std::string(std::size_t(std::max<qint64>(size, 1)), '\n'));
    trial.close();
    return trial.ok() ? QString() : at(folder, QString::fromStdString(trial.error()));
}

}  // namespace qv
