#pragma once
// The files of the application's settings as QSettings' default scope keeps them on Linux, and
// whether each may be opened at all: only a regular file, or none yet, may (links followed). A
// FIFO there would hold the first read for good, and Qt's save would put a regular file in the
// place of a device, or of whatever a link leads to.
#include <QString>
#include <QStringList>

namespace qv {

// The files the default scope reads, in its order, for the organisation and application that
// QCoreApplication names: the application's own in the user's configuration folder (the one it
// writes), the organisation's beside it, then the application's in each of the system's folders
// ($XDG_CONFIG_DIRS, else /etc/xdg), then the organisation's in each.
QStringList default_scope_files();

// Why the file at `path` may not be opened as a settings file, as a clause ("it is a FIFO, not
// a regular file"); empty for a regular file, and for none at all. Only looks: opens nothing.
// `error`, where given, is set to the system's error number behind the clause, else 0.
QString why_not_a_settings_file(const QString& path, int* error = nullptr);

// Why the name of the lock Qt takes beside a settings file for each write stands for something
// that can't be such a lock, as a clause ("it is a folder"): anything but a regular file there,
// links not followed (Qt waits for good on a link that leads nowhere, and on a FIFO or a folder).
// Empty for a regular file, and for none at all. Only looks: opens nothing.
QString why_not_a_lock_file(const QString& path);

// The file a write of the settings file at `path` replaces: the one its links lead to, followed
// as Qt's save follows them (also to one that does not exist yet), else `path` itself.
QString file_written_for(const QString& path);

// Why a write of about `size` bytes to the settings file at `path` fails now, as Qt writes it
// (through links, making the folders it lacks, a new file renamed over it), in the system's words
// and, where that is not the file itself, with the place it concerns ("\"/home/u/.config\":
// Permission denied"). Tried with a new file of its own in the file's folder, removed at once; the
// file itself is left as it is. Empty when nothing stands in the way.
QString why_settings_not_written(const QString& path, qint64 size);

}  // namespace qv
