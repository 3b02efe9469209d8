#include <qv/services/settings/unparsable_settings.h>

#include <qv/image/regular_file.h>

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

// The user's own cache folder, made where it is missing (where it can't be, the copy says why).
QString cache_folder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        QDir().mkpath(cache);
    return cache;
}

// The runtime folder $XDG_RUNTIME_DIR names, as it names it (the copy says why it can't go
// there). Qt, asked for one without it or for one that is not the user's alone, makes one up in
// the temporary folder (tried next anyway), and in / where the temporary folder does not exist.
QString runtime_folder() {
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

// The temporary folder; where Qt gives none (the folder $TMPDIR names does not exist), that name,
// so that the copy says why it can't go there.
QString temporary_folder() {
    const QString temporary = QDir::tempPath();
    return temporary.isEmpty() ? qEnvironmentVariable("TMPDIR") : temporary;
}

// Whether a regular file at `path` holds exactly `contents`.
bool holds(const QString& path, const QByteArray& contents) {
    return read_regular_file(path, contents.size()) == contents;
}

}  // namespace

settings_parse qt_parse_of_settings(const QByteArray& contents) {
    settings_parse parse;
    QStringList not_written;
    // Whether Qt parsed a copy made in `folder` (none: Qt names no such folder).
    const auto parsed_in = [&](const QString& folder) {
        if (folder.isEmpty())
            return false;
        QTemporaryFile copy(folder + QStringLiteral("/settings-XXXXXX.conf"));
        if (!copy.open() || copy.write(contents) != contents.size() || !copy.flush()) {
            not_written << QStringLiteral("\"%1\": %2").arg(folder, copy.errorString());
            return false;
        }
        QSettings parsed(copy.fileName(), QSettings::IniFormat);
        for (const QString& key : parsed.allKeys())  // sections are parsed when first read
            parse.values.insert(key, parsed.value(key));
        parse.result = parsed.status() == QSettings::FormatError ? settings_parse::outcome::not_well_formed
                                                                 : settings_parse::outcome::well_formed;
        return true;
    };
    if (parsed_in(cache_folder()) || parsed_in(runtime_folder()) || parsed_in(temporary_folder()))
        return parse;
    parse.why_unknown = not_written.isEmpty() ? QStringLiteral("no folder for it") : not_written.join(QStringLiteral("; "));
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
