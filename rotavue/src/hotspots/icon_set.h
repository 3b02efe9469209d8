#pragma once
// The icon files offered for hotspots: a sorted set of paths without duplicates, kept in the
// settings store as a list of texts in the set's order.
#include <QString>
#include <QStringList>

#include <set>

namespace hotspots {

using icon_set = std::set<QString>;

// Adds the chosen entries: a folder adds every image file its scan finds (recursively), any
// other entry adds itself. Returns how many paths were new.
int add_icon_entries(icon_set& icons, const QStringList& chosen);

QStringList icon_list(const icon_set& icons);
icon_set icon_set_from(const QStringList& stored);

}  // namespace hotspots
