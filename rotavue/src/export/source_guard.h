#pragma once
// What an export reads must stay as it is while it writes: its photographs, the icons of the
// buttons folder, the hotspot icons and images. A target is one of them when it is the same file
// once links are resolved; an earlier export's pictures loaded again and exported into the same
// folder would otherwise be replaced while they are still to be read, or for good.
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace spin_export {

class files_read {
public:
    // Files that do not exist are no files read.
    void add(const QString& path);
    void add(const std::vector<QString>& paths);

    // The path under which the file that `target` is was added; empty when it is none of them
    // (or `target` does not exist).
    QString file_at(const QString& target) const;
    // The first of `targets` that is one of the files, as file_at tells it; empty when none is.
    QString first_among(const QStringList& targets) const;

private:
    QHash<QString, QString> by_canonical_path_;
};

// Whether the two paths name one existing file, once links are resolved.
bool same_file(const QString& a, const QString& b);

}  // namespace spin_export
