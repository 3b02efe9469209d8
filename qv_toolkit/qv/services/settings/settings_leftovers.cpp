/*
 * Removes what cut-short saves and checks left beside the settings file. It first takes this
 * program's own "<name>.saving-…" files, then a whole-file writer's leftovers, each only once the
 * server's clock shows it older than the bound.
 */
#include <qv/services/settings/settings_leftovers.h>

#include <qv/image/whole_version.h>
#include <qv/services/settings/exclusive_claim.h>
#include <qv/services/settings/settings_files.h>
#include <qv/services/settings/settings_writer.h>

#include <stk/whole_file_leftovers.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace qv {

using std::chrono::nanoseconds;

void remove_settings_leftovers(const QString& settings, nanoseconds server_now, nanoseconds bound) {
    // The leftovers lie beside the file that a link leads to, because the write replaces that
    // file.
    const QFileInfo file(file_written_for(settings));
    const auto old = [&](nanoseconds modified) { return surely_older_than(server_now, modified, bound); };
    const QDir folder = file.absoluteDir();
    const QStringList named = folder.entryList({file.fileName() + QStringLiteral(".saving-*")},
                                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : named) {
        // A name that matches the pattern but that no settings write made stays.
        if (!made_by_a_settings_write(name, file.fileName()))
            continue;
        const QString path = folder.filePath(name);
        const std::optional<file_state> state = file_state_of(path);
        // A file whose state can't be read is left for a later look.
        if (state && old(state->modified))
            remove_closed_file(path);
    }
    stk::remove_whole_file_leftovers_of(QFile::encodeName(file.absoluteFilePath()).toStdString(),
                                        [&old](const timespec& modified) {
                                            // The timespec becomes one count of nanoseconds: 5 s
                                            // and 250 ns give 5000000250 ns.
                                            return old(std::chrono::seconds(modified.tv_sec) + nanoseconds(modified.tv_nsec));
                                        });
}

}  // namespace qv
