#include "export/picture_file.h"

#include <qv/regular_file.h>
#include <qv/whole_version.h>

namespace spin_export {

picture_file read_picture(const QString& path) {
    qv::version_read read = qv::read_whole_version(path);
    picture_file picture;
    picture.kept_changing = read.kept_changing;
    if (read.contents) {
        picture.bytes = std::move(*read.contents);
        picture.size = qv::image_from_bytes(picture.bytes, path).size();
    }
    return picture;
}

}  // namespace spin_export
