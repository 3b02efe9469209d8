#pragma once
// Files the export writes whole (stk/whole_file.h): a byte buffer lands complete under its name,
// replacing whatever stood there (a link too, which is never followed), or the old file stays and
// the caller learns why; and the pictures it copies, read once.
#include <QByteArray>
#include <QSize>
#include <QString>

namespace spin_export {

// Writes `bytes` to `target`, replacing an existing target. Empty on success, else the reason,
// naming the file.
QString replace_with_bytes(const QString& target, const QByteArray& bytes);

// A picture the export copies or embeds (a control icon, a hotspot's icon or image), read once
// as one whole version of its file (another program may rewrite it meanwhile): the bytes checked
// and measured are the bytes written. Only a regular file (or a resource) is read.
struct picture_file {
    QByteArray bytes;
    QSize size;                  // as Qt reads the bytes; empty when they are no image
    bool kept_changing = false;  // the file changed at every read; nothing was read
};
picture_file read_picture(const QString& path);

// Whether a file's contents are of the format its exported suffix names ("jpg": JPEG, "png":
// PNG), whatever its own name says.
bool contents_match_suffix(const QByteArray& contents, const QString& suffix);

}  // namespace spin_export
