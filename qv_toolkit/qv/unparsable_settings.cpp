#include <qv/unparsable_settings.h>

#include <qv/regular_file.h>

#include <stk/whole_file.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace qv {

namespace {

// The most copies of one settings file kept beside it.
constexpr int most_copies = 100;

QString copy_name(const QString& path, int number) {
    const QString first = path + QStringLiteral(".unreadable");
    return number == 1 ? first : first + QLatin1Char('.') + QString::number(number);
}

// Whether a regular file at `path` holds exactly `contents`.
bool holds(const QString& path, const QByteArray& contents) {
    return read_regular_file(path, contents.size()) == contents;
}

}  // namespace

settings_parse qt_parse_of_settings(const QByteArray& contents) {
    // In the user's own cache folder, as the help page: the bytes are the user's settings (the
    // copy would be the user's alone in the shared temporary folder too).
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString folder = !cache.isEmpty() && QDir().mkpath(cache) ? cache : QDir::tempPath();
    settings_parse parse;
    if (folder.isEmpty()) {  // the temporary folder named does not exist
        parse.why_unknown = QStringLiteral("no folder for it");
        return parse;
    }
    QTemporaryFile copy(folder + QStringLiteral("/settings-XXXXXX.conf"));
    if (!copy.open() || copy.write(contents) != contents.size() || !copy.flush()) {
        parse.why_unknown = copy.errorString();
        return parse;
    }
    QSettings parsed(copy.fileName(), QSettings::IniFormat);
    parsed.allKeys();  // sections are parsed when first read
    parse.result = parsed.status() == QSettings::FormatError ? settings_parse::outcome::not_well_formed
                                                             : settings_parse::outcome::well_formed;
    return parse;
}

kept_copy keep_unparsable_copy(const QString& path, const QByteArray& contents, unsigned int permissions) {
    for (int number = 1; number <= most_copies; ++number) {
        const QString name = copy_name(path, number);
        const QByteArray native = QFile::encodeName(name);
        struct stat info {};
        if (::lstat(native.constData(), &info) == 0) {
            if (S_ISREG(info.st_mode) && holds(name, contents))
                return {name, {}};
            continue;
        }
        if (errno != ENOENT)
            return {{}, QString::fromLocal8Bit(std::strerror(errno))};
        stk::whole_file copy(native.toStdString());
        if (copy.write(std::string_view(contents.constData(), std::size_t(contents.size()))))
            ::chmod(copy.temporary_path().c_str(), permissions & 0666);
        switch (copy.commit_as_new()) {
        case stk::whole_file::new_file::made: return {name, {}};
        case stk::whole_file::new_file::name_taken:
            // Another run may have kept the same bytes under it a moment ago: looked at again.
            if (holds(name, contents))
                return {name, {}};
            continue;
        case stk::whole_file::new_file::failed: return {{}, QString::fromStdString(copy.error())};
        }
    }
    return {{}, QStringLiteral("the names up to %1 are taken").arg(copy_name(path, most_copies))};
}

}  // namespace qv
