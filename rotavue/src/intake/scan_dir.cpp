// scan_dir: a folder's photographs, subfolders inline.
#include "intake/scan_dir.h"

#include "intake/natural_collator.h"

#include "export/earlier_export.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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
    QFileInfoList entries = QDir(folder).entryInfoList(image_name_patterns, filters, QDir::NoSort);
    // Name order ignoring case, numbers by value, so a folder given on the command line (which
    // is not sorted afterwards) shows "img2" before "img10" too.
    const QCollator collator = natural_collator(Qt::CaseInsensitive);
    std::sort(entries.begin(), entries.end(), [&collator](const QFileInfo& a, const QFileInfo& b) {
        const int order = collator.compare(a.fileName(), b.fileName());
        return order != 0 ? order < 0 : a.fileName() < b.fileName();
    });
    // An export written among the photographs holds pictures of them and icons, no photographs.
    // Its folder may hold the user's own photographs too: only the export's files stay out.
    const QSet<QString> earlier_export = spin_export::earlier_export_files(folder);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            found += scan_dir(entry.absoluteFilePath(), recursive);
        else if (!earlier_export.contains(entry.fileName()))
            found += entry.absoluteFilePath();
    }
    return found;
}
