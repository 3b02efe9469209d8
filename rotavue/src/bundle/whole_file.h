#pragma once
// Reading a whole file that the user picked (preset bundles, the other application's settings
// files) without letting the pick hang or exhaust the program: only a regular file under a size
// cap is read, and a pipe or a device is refused before anything waits on it.
#include <QByteArray>
#include <QString>

namespace bundle {

// Bundles and settings files are small; nothing sensible comes near this.
constexpr qint64 max_settings_file_bytes = 64 * 1024 * 1024;

struct file_content {
    QByteArray bytes;
    QString error;  // empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

// Opens `path` without blocking, takes it only when it is a regular file of at most `max_bytes`
// and reads it whole. The error names the reason in a sentence for a message box.
file_content read_regular_file(const QString& path, qint64 max_bytes = max_settings_file_bytes);

}  // namespace bundle
