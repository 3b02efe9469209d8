// scan_dir: a folder's photographs, subfolders inline.
#include "intake/scan_dir.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QStringList image_name_patterns = {"*.bmp", "*.jpg", "*.png", "*.jpeg", "*.tiff", "*.tif"};

}  // namespace

QStringList scan_dir(const QString& folder, bool recursive) {
    QStringList found;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return found;

    // AllDirs lists subfolders whatever their names; the patterns filter the files only. Without
    // QDir::Hidden and QDir::System, hidden entries, pipes, sockets and devices stay out.
    QDir::Filters filters = QDir::Files | QDir::Readable | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    if (recursive)
        filters |= QDir::AllDirs;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(image_name_patterns, filters, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            found += scan_dir(entry.absoluteFilePath(), recursive);
        else
            found += entry.absoluteFilePath();
    }
    return found;
}
