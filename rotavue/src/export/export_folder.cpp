/*
 * Checks an export folder handed over from outside, picks the folder dialog's starting point, and
 * turns the folder inputs into the export folder. The override comes first, then the location
 * choice: the dialog, a subfolder of the first photograph's folder, or that folder itself. Nothing
 * here is stored; only the dialog is shown, through the host.
 */
#include "export/export_folder.h"

#include "export/translation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace spin_export {

namespace {

QString pictures_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/');
}

}  // namespace

QString override_folder_error(const QString& folder) {
    if (folder.isEmpty())
        return translated("The export folder is empty.");
    // A single character of the control category, such as a tab or line break, anywhere in the
    // text is enough to refuse it.
    for (const QChar c : folder)
        if (c.category() == QChar::Other_Control)
            return translated("The export folder must not contain control characters such as line breaks or tabs.");
    // A relative path would land wherever the program happens to run.
    if (!QDir::isAbsolutePath(folder))
        return translated("The export folder \"%1\" is not an absolute path.").arg(folder);
    // A path that does not exist yet passes; only an existing non-folder is refused.
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return translated("The export folder \"%1\" names a file, not a folder.").arg(folder);
    return QString();
}

QString with_trailing_slash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString dialog_start_folder(const std::optional<QString>& path_save, const std::optional<QString>& photo_path) {
    // The last export location wins over the last photograph folder, and the pictures folder is
    // used when neither was stored.
    QString start = path_save ? *path_save : photo_path ? *photo_path : pictures_folder();
    if (!QDir(start).exists())
        start = pictures_folder();
    return start;
}

std::optional<chosen_folder> choose_export_folder(const folder_inputs& in, export_host& host) {
    chosen_folder chosen;
    QString folder;
    // The override takes precedence over every location choice and leaves path_save unset, so it
    // is never stored.
    if (in.override_folder) {
        folder = *in.override_folder;
        chosen.override_used = true;
    } else if (in.location == folder_choice::ask) {
        folder = host.choose_folder(dialog_start_folder(in.path_save, in.photo_path));
        // An empty answer from the host means the dialog was cancelled.
        if (folder.isEmpty())
            return std::nullopt;
        chosen.path_save = folder;
    } else if (in.location == folder_choice::subfolder_of_images) {
        const QString photos = with_trailing_slash(QFileInfo(in.first_photo).absolutePath());
        chosen.path_save = photos;
        // For "/a/b/0.jpg" and name "spin", path_save is "/a/b/" and the folder becomes
        // "/a/b/spin/".
        folder = photos + in.export_name;
    } else {
        folder = QFileInfo(in.first_photo).absolutePath();
        chosen.path_save = folder;
        // Only a root folder ends in "/" here: "/x.jpg" gives "/", which is chopped to "" and made
        // "/" again by the trailing slash.
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
    }
    chosen.folder = with_trailing_slash(folder);
    return chosen;
}

}  // namespace spin_export
