#include <qv/services/settings/settings_writer.h>

#include <qv/image/read_lease.h>
#include <qv/services/settings/exclusive_claim.h>
#include <qv/services/settings/qt_settings_lock.h>
#include <qv/services/settings/settings_files.h>
#include <qv/services/settings/take_away.h>
#include <qv/services/settings/written_whole.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

#include <cstdio>
#include <optional>

#include <sys/stat.h>

namespace qv {

namespace {

constexpr char saving[] = "saving";
constexpr int qt_random_letters = 6;

bool letter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Removes Qt's temporary files and lock of the file `written`, the name a write of the file
// `target` chose, where any are left: where Qt could not commit a save (an SMB server refuses to
// rename or remove what was closed a moment before), its temporary file (and its settings object
// saves again); where smbnetfs answered that a temporary name of Qt's was taken though it had just
// made the file itself, an empty one (Qt takes another name). Each is of this write alone.
void remove_qts_files_of(const QFileInfo& target, const QString& written) {
    const QDir folder = target.absoluteDir();
    const QString name = QFileInfo(written).fileName();
    for (const QString& beside : folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (made_by_a_settings_write(beside, target.fileName()))
            remove_closed_file(folder.filePath(beside));
}

// About the bytes Qt writes for `values`: a key and its text a line.
qint64 size_of(const QVariantMap& values) {
    qint64 size = 16;  // a section's line
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        size += it.key().toUtf8().size() + it.value().toString().toUtf8().size() + 2;
    return size;
}

// Why a write of `values` to the settings file at `path` failed, by what a trial write of their size
// meets now, while what the write made still stands, and Qt's lock of the file `written` (where
// given) stands again as it stood while Qt wrote it (a full disk has room for neither); else not
// whole, for `found`, what was found.
settings_write not_written(const QString& path, const QVariantMap& values, const QString& found,
                           const QString& written = QString()) {
    std::optional<QLockFile> as_qt_wrote;
    if (!written.isEmpty()) {
        as_qt_wrote.emplace(written + QStringLiteral(".lock"));
        as_qt_wrote->setStaleLockTime(0);
        as_qt_wrote->tryLock(0);
    }
    const QString meets = why_settings_not_written(path, size_of(values));
    if (meets.isEmpty())
        return {settings_write::outcome::not_whole, found};
    return {settings_write::outcome::not_written, meets};
}

}  // namespace

settings_write write_settings_file(const QString& path, const QVariantMap& values) {
    // Looked at and cleared before (qt_settings_lock.h), by the server's clock and by what can be told
    // of its process id: one that stands now is another program's, whatever it holds (Qt's own
    // judgement, by this machine's clock and any process of that id here, takes none away).
    const QString qt_lock_name = path + QStringLiteral(".lock");
    const own_qt_lock qt_lock(qt_lock_name);
    if (qt_lock.status() == own_qt_lock::state::held_by_another)
        return {settings_write::outcome::qt_lock_held, {}};
    // Not made (what was made of it is gone): a full disk, a folder that may not be written.
    if (qt_lock.status() == own_qt_lock::state::not_made)
        return not_written(path, values, QStringLiteral("Qt's lock \"%1\" could not be made").arg(qt_lock_name));
    const QFileInfo target(file_written_for(path));
    // As Qt's save: never in the place of a file this program may not write, nor into a folder that
    // is missing where a link leads.
    if ((target.exists() && !target.isWritable()) || !QFileInfo(target.absolutePath()).isDir())
        return {settings_write::outcome::not_replaced, {}};
    const QString written = name_of_own(target.filePath(), saving);
    {
        // What a sync that failed left pending, its destructor tries again: under this write's own
        // name, which goes below where it is not renamed into place.
        QSettings settings(written, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }
    // Qt removes its lock right after its close, which an SMB server may refuse for a moment. Named
    // after this write's own file, it is nobody else's.
    remove_closed_file(written + QStringLiteral(".lock"));
    const QString not_whole = why_file_not_whole(written, values);
    if (!not_whole.isEmpty()) {
        const settings_write failed =
            not_written(path, values, QStringLiteral("\"%1\": %2").arg(written, not_whole), written);
        remove_closed_file(written);
        remove_qts_files_of(target, written);
        return failed;
    }
    const QByteArray from = QFile::encodeName(written);
    const QByteArray to = QFile::encodeName(target.filePath());
    struct stat old {};
    if (::lstat(to.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(from.constData(), old.st_mode & 07777);
    const bool replaced = std::rename(from.constData(), to.constData()) == 0;
    if (!replaced)
        remove_closed_file(written);
    // On this machine's own disks Qt leaves nothing of a save it committed.
    if (!replaced || !seen_through_this_kernel_only(QFile::encodeName(target.absolutePath()).constData()))
        remove_qts_files_of(target, written);
    return {replaced ? settings_write::outcome::replaced : settings_write::outcome::not_replaced, {}};
}

bool made_by_a_settings_write(const QString& name, const QString& file_name) {
    const std::optional<QString> ending = after_name_of_own(name, file_name, saving);
    if (!ending)
        return false;
    if (ending->isEmpty() || *ending == QLatin1String(".lock"))
        return true;
    if (ending->size() != 1 + qt_random_letters || ending->at(0) != QLatin1Char('.'))
        return false;
    for (const QChar c : ending->mid(1))
        if (!letter(c))
            return false;
    return true;
}

}  // namespace qv
