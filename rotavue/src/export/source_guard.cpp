#include "export/source_guard.h"

#include <QFileInfo>
#include <QSet>

namespace spin_export {

QString photograph_among_targets(const std::vector<QString>& photos, const QStringList& targets) {
    QSet<QString> existing_targets;
    for (const QString& target : targets) {
        const QString canonical = QFileInfo(target).canonicalFilePath();
        if (!canonical.isEmpty())
            existing_targets.insert(canonical);
    }
    if (existing_targets.isEmpty())
        return {};
    for (const QString& photo : photos) {
        const QString canonical = QFileInfo(photo).canonicalFilePath();
        if (!canonical.isEmpty() && existing_targets.contains(canonical))
            return photo;
    }
    return {};
}

}  // namespace spin_export
