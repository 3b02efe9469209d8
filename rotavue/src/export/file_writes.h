#pragma once
// Files the export writes whole (stk/whole_file.h): a byte buffer lands complete under its name,
// replacing whatever stood there (a link too, which is never followed), or the old file stays and
// the caller learns why.
#include <QByteArray>
#include <QString>

namespace spin_export {

// Writes `bytes` to `target`, replacing an existing target. Empty on success, else the reason,
// naming the file.
QString replace_with_bytes(const QString& target, const QByteArray& bytes);

// Whether a file's contents are of the format its exported suffix names ("jpg": JPEG, "png":
// PNG), whatever its own name says.
bool contents_match_suffix(const QByteArray& contents, const QString& suffix);

}  // namespace spin_export
