#include "export/earlier_export.h"

#include "export/control_icons.h"
#include "export/description.h"
#include "export/photo_names.h"
#include "viewer/viewer_code.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace spin_export {

namespace {

bool is_file(const QString& path) {
    return QFileInfo(path).isFile();
}

// "NAME.html" and "NAME.js" in `parent`: the viewer page and the library.
bool has_viewer_page_beside(const QString& parent, const QString& name) {
    viewer::export_values values;
    values.export_name = name.toStdString();
    for (const bool library : {false, true}) {
        values.library_mode = library;
        if (is_file(parent + QLatin1Char('/') + QString::fromStdString(viewer::viewer_file_name(values))))
            return true;
    }
    return false;
}

bool holds_exported_picture(const QString& folder) {
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    return std::any_of(files.begin(), files.end(), is_exported_picture_name);
}

QSet<QString> all_control_icons() {
    const std::vector<QString> files = icon_files({true, true, true, true, true, true});
    return QSet<QString>(files.begin(), files.end());
}

}  // namespace

bool is_export_image_folder(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    const bool described = is_file(folder + QLatin1Char('/') + description_file_name) ||
                           has_viewer_page_beside(info.absolutePath(), info.fileName());
    return described && holds_exported_picture(folder);
}

QSet<QString> earlier_export_entries(const QString& folder) {
    QSet<QString> entries;
    bool icons_beside = false;
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString image_folder = folder + QLatin1Char('/') + name;
        if (!is_export_image_folder(image_folder))
            continue;
        entries.insert(name);
        // The central mode's icons lie beside its image folder, next to the viewer page.
        icons_beside = icons_beside || (is_file(image_folder + QLatin1Char('/') + description_file_name) &&
                                        has_viewer_page_beside(folder, name));
    }
    if (icons_beside)
        entries.unite(all_control_icons());
    return entries;
}

}  // namespace spin_export
