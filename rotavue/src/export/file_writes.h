#pragma once
// Files the export writes whole (stk/whole_file.h): a copy or a byte buffer lands complete under
// its name, replacing whatever stood there (a link too, which is never followed), or the old file
// stays and the caller learns why.
#include <QByteArray>
#include <QString>

namespace spin_export {

// Sources are read only when they are regular files (or resources): a FIFO or a device in their
// place is a file that can't be read, at once.

// Copies `source` (a file, or a resource ":/...") to `target`, replacing an existing target.
// Empty on success, else the reason, naming the file.
QString replace_with_copy(const QString& source, const QString& target);

// Writes `bytes` to `target`, replacing an existing target. Empty on success, else the reason,
// naming the file.
QString replace_with_bytes(const QString& target, const QByteArray& bytes);

// The whole file, or nothing when it can't be read.
QByteArray read_whole_file(const QString& path, bool* ok = nullptr);

// Whether a file's contents are of the format its exported suffix names ("jpg": JPEG, "png":
// PNG), whatever its own name says.
bool contents_match_suffix(const QByteArray& contents, const QString& suffix);

// A regular file (or a resource) that Qt reads as an image.
bool is_image_file(const QString& path);

}  // namespace spin_export
