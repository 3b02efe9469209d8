// folder_name_of_image: the last folder of an image's path.
#include "intake/folder_name.h"

QString folder_name_of_image(const QString& image_path) {
    QString path = image_path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int file_start = path.lastIndexOf(QLatin1Char('/'));
    if (file_start >= 0)
        path.truncate(file_start);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
