// classify_intake_path: folders, photographs and the marker files.
#include "intake/intake_path.h"

#include "viewer/path_component.h"

#include <QFileInfo>

intake_path classify_intake_path(const QString& path) {
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isDir())
        return {intake_kind::folder, {}};

    const QString suffix = info.suffix().toLower();
    const QString base_name = info.baseName();
    if (suffix == QLatin1String("qv-auto-exec")) {
        if (base_name.toLower() == QLatin1String("export"))
            return {intake_kind::export_marker, {}};
        if (base_name == QLatin1String("reset"))
            return {intake_kind::reset_marker, {}};
        return {intake_kind::ignored_marker, {}};
    }
    if (suffix == QLatin1String("qv-export-dir")) {
        // The name becomes a folder the export writes into: it must not climb out of the
        // marker's folder or hide a line break.
        if (!viewer::is_path_component(base_name))
            return {intake_kind::refused_export_dir, {}};
        return {intake_kind::export_dir_marker, info.absolutePath() + QLatin1Char('/') + base_name};
    }
    return {intake_kind::file, {}};
}
