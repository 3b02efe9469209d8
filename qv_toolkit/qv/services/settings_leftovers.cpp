/*
 * Removes what saves and checks left beside a settings file once it is surely older than `bound`
 * by the server's clock `server_now`. The file's canonical path is used where a link leads
 * elsewhere, so the folder scanned is the one Qt writes in. QSaveFile temporaries are picked by
 * name, and the whole-file writer's leftovers are handed to stk with the same age test.
 */
#include <qv/services/settings_leftovers.h>

#include <qv/image/whole_version.h>
#include <qv/services/exclusive_claim.h>

#include <stk/whole_file_leftovers.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace qv {

namespace {

using std::chrono::nanoseconds;

// Whether `name` is one of QSaveFile's temporary names for the file `file_name`: six letters
// (QTemporaryFile's "XXXXXX") after the name and a dot.
bool qt_temporary_of(const QString& name, const QString& file_name) {
    constexpr int random_letters = 6;
    // The length must match exactly: for "rotavue.conf" (12 characters) only 19-character names
    // pass.
    if (name.size() != file_name.size() + 1 + random_letters || !name.startsWith(file_name + QLatin1Char('.')))
        return false;
    for (const QChar c : name.right(random_letters))
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

}  // namespace

void remove_settings_leftovers(const QString& settings, nanoseconds server_now, nanoseconds bound) {
    // Empty where the file does not exist; the given path is used then.
    const QString target = QFileInfo(settings).canonicalFilePath();
    const QFileInfo file(target.isEmpty() ? settings : target);
    const auto old = [&](nanoseconds modified) { return surely_older_than(server_now, modified, bound); };
    const QDir folder = file.absoluteDir();
    const QStringList named = folder.entryList({file.fileName() + QStringLiteral(".??????")},
                                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : named) {
        if (!qt_temporary_of(name, file.fileName()))
            continue;
        const QString path = folder.filePath(name);
        const std::optional<file_state> state = file_state_of(path);
        // A file whose state cannot be read is left alone.
        if (state && old(state->modified))
            remove_closed_file(path);
    }
    stk::remove_whole_file_leftovers_of(QFile::encodeName(file.absoluteFilePath()).toStdString(),
                                        [&old](const timespec& modified) {
                                            // Seconds plus nanoseconds, so the same age test
                                            // applies as for the temporaries.
                                            return old(std::chrono::seconds(modified.tv_sec) + nanoseconds(modified.tv_nsec));
                                        });
}

}  // namespace qv
