#pragma once
// A picture the export copies or embeds (a control icon, a hotspot's icon or image), read once as
// one whole version of its file (another program may rewrite it meanwhile): the bytes checked and
// measured are the bytes written. Only a regular file (or a resource) is read.
#include <QByteArray>
#include <QSize>
#include <QString>

namespace spin_export {

struct picture_file {
    QByteArray bytes;
    QSize size;                  // as Qt reads the bytes; empty when they are no image
    bool kept_changing = false;  // the file kept changing while it was read; nothing was read
};

picture_file read_picture(const QString& path);

}  // namespace spin_export
