#pragma once
// The export name taken from the photographs' source folder.
#include <QString>

// The name of the folder that holds the file `image_path` ('\\' counts as '/'):
// "/Users/a/photos/turntable/img_01.jpg" gives "turntable"; a path without '/' is taken whole.
QString folder_name_of_image(const QString& image_path);
