#include "export/export_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace spin_export {

namespace {

QString pictures_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/');
}

}  // namespace

QString with_trailing_slash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString dialog_start_folder(const std::optional<QString>& path_save, const std::optional<QString>& photo_path) {
    QString start = path_save ? *path_save : photo_path ? *photo_path : pictures_folder();
    if (!QDir(start).exists())
        start = pictures_folder();
    return start;
}

std::optional<QString> choose_export_folder(const folder_inputs& in, export_host& host) {
    QString folder;
    if (in.override_folder) {
        folder = *in.override_folder;
        host.folder_override_used();
    } else if (in.location == folder_choice::ask) {
        folder = host.choose_folder(dialog_start_folder(in.path_save, in.photo_path));
        if (folder.isEmpty())
            return std::nullopt;
        host.store_setting(QStringLiteral("path_save"), folder);
    } else if (in.location == folder_choice::subfolder_of_images) {
        const QString photos = with_trailing_slash(QFileInfo(in.first_photo).absolutePath());
        host.store_setting(QStringLiteral("path_save"), photos);
        folder = photos + in.export_name;
    } else {
        folder = QFileInfo(in.first_photo).absolutePath();
        host.store_setting(QStringLiteral("path_save"), folder);
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
    }
    return with_trailing_slash(folder);
}

}  // namespace spin_export
