// has_camera_raw_suffix: camera files by their names.
#include <qv/image/camera_raw.h>

#include <qv/image/freeimage_file_extensions.h>

#include <QFileInfo>

namespace qv {

// midRef(2) skips each pattern's first two characters, so only the rest must equal the lower-cased
// text after the path's last dot.
bool has_camera_raw_suffix(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const QString& pattern : freeimage_file_extensions::filter_raw())
        if (pattern.midRef(2) == suffix)
            return true;
    return false;
}

}  // namespace qv
