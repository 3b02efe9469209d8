#include "export/earlier_export.h"

#include "export/control_icons.h"
#include "export/description.h"
#include "export/generated_files.h"
#include "export/picture_grid.h"
#include "viewer/viewer_code.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace spin_export {

namespace {

QSet<QString> file_names(const QString& folder) {
    const QStringList names = QDir(folder).entryList(QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

bool holds_first_picture(const QString& folder) {
    return QFileInfo::exists(folder + QStringLiteral("/0_0.jpg")) ||
           QFileInfo::exists(folder + QStringLiteral("/0_0.png"));
}

// "NAME.html" or "NAME.js" in `parent`, written by this program.
bool has_viewer_page_beside(const QString& parent, const QString& name) {
    viewer::export_values values;
    values.export_name = name.toStdString();
    for (const bool library : {false, true}) {
        values.library_mode = library;
        if (is_viewer_page_of_this_program(parent + QLatin1Char('/') +
                                           QString::fromStdString(viewer::viewer_file_name(values))))
            return true;
    }
    return false;
}

QSet<QString> all_control_icons() {
    const std::vector<QString> files = icon_files({true, true, true, true, true, true});
    return QSet<QString>(files.begin(), files.end());
}

struct image_folder_files {
    QSet<QString> written;    // what the export wrote there
    bool central = false;     // its icons lie beside it
};

// What an export wrote into `folder` when it is an export's image folder; nothing otherwise.
image_folder_files export_in(const QString& folder) {
    image_folder_files export_files;
    const QFileInfo info(QDir(folder).absolutePath());
    if (!info.isDir() || !holds_first_picture(info.absoluteFilePath()))
        return export_files;  // the common case, decided without reading anything
    const QString path = info.absoluteFilePath();
    const description_contents description = read_description(path + QLatin1Char('/') + description_file_name);
    const bool page_beside = !info.fileName().isEmpty() && has_viewer_page_beside(info.absolutePath(), info.fileName());
    if (!description.of_this_program && !page_beside)
        return export_files;
    const QSet<QString> names = file_names(path);
    const QSet<QString> pictures = export_grid_pictures(names);
    if (pictures.isEmpty())
        return export_files;

    export_files.written = pictures;
    export_files.written.unite(all_control_icons());
    if (description.of_this_program) {
        export_files.written.insert(description_file_name);
        // A hotspot image is its name, ".", and its source's whole suffix.
        for (const QString& name : names) {
            const int dot = name.indexOf(QLatin1Char('.'));
            if (dot > 0 && description.hotspot_images.contains(name.left(dot)))
                export_files.written.insert(name);
        }
    }
    export_files.central = description.of_this_program && page_beside;
    export_files.written.intersect(names);
    return export_files;
}

}  // namespace

QSet<QString> earlier_export_files(const QString& folder) {
    QSet<QString> written = export_in(folder).written;
    // The central mode's icons lie beside its image folder, next to the viewer page.
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (export_in(folder + QLatin1Char('/') + name).central) {
            QSet<QString> icons = all_control_icons();
            written.unite(icons.intersect(file_names(folder)));
            break;
        }
    }
    return written;
}

}  // namespace spin_export
