/*
 * Tells whether a target is one of the files an export reads by comparing canonical paths, so
 * links and other spellings of one file meet; a file that doesn't exist has an empty canonical
 * path and matches nothing.
 */
#include "export/source_guard.h"

#include <QFileInfo>

namespace spin_export {

void files_read::add(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The first path added for a file is kept, so file_at reports that spelling.
    if (!canonical.isEmpty() && !by_canonical_path_.contains(canonical))
        by_canonical_path_.insert(canonical, path);
}

void files_read::add(const std::vector<QString>& paths) {
    for (const QString& path : paths)
        add(path);
}

QString files_read::file_at(const QString& target) const {
    if (by_canonical_path_.isEmpty())
        return {};
    const QString canonical = QFileInfo(target).canonicalFilePath();
    return canonical.isEmpty() ? QString() : by_canonical_path_.value(canonical);
}

QString files_read::first_among(const QStringList& targets) const {
    for (const QString& target : targets) {
        const QString file = file_at(target);
        if (!file.isEmpty())
            return file;
    }
    return {};
}

bool same_file(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

}  // namespace spin_export
