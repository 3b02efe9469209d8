#pragma once
// A picture the export copies or embeds (a control icon, a hotspot's icon or image), read once as
// one whole version of its file (another program may rewrite it meanwhile): the bytes checked and
// measured are the bytes written. Only a regular file (or a resource) is read.
#include <qv/image/whole_version.h>

#include <QByteArray>
#include <QSize>
#include <QString>

namespace spin_export {

struct picture_file {
    QByteArray bytes;
    QSize size;  // as Qt reads the bytes; empty when they are no image
    // Why nothing was read of a file that is there: it kept changing, or another program kept
    // it open for writing.
    qv::unsettled why_unsettled = qv::unsettled::none;
};

// Waits for a file that is being written from `waits`, the export's allowance.
picture_file read_picture(const QString& path, qv::wait_allowance& waits);

}  // namespace spin_export
