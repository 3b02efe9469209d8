/*
 * Adds icon paths from files and recursively scanned folders to a sorted set, and converts that
 * set to and from the stored text list. Duplicates are dropped by the set, and only new paths are
 * counted.
 */
#include "hotspots/icon_set.h"

#include "intake/scan_dir.h"

#include <QFileInfo>

namespace hotspots {

int add_icon_entries(icon_set& icons, const QStringList& chosen) {
    int added = 0;
    // insert().second is true only for a path the set did not already hold.
    const auto add = [&](const QString& path) { added += icons.insert(path).second ? 1 : 0; };
    for (const QString& entry : chosen) {
        if (QFileInfo(entry).isDir()) {
            for (const QString& path : scan_dir(entry, true))
                add(path);
        } else if (!entry.isEmpty()) {
            add(entry);
        }
    }
    return added;
}

QStringList icon_list(const icon_set& icons) {
    QStringList list;
    list.reserve(static_cast<int>(icons.size()));
    for (const QString& path : icons)
        list.push_back(path);
    return list;
}

icon_set icon_set_from(const QStringList& stored) {
    return icon_set(stored.begin(), stored.end());
}

}  // namespace hotspots
