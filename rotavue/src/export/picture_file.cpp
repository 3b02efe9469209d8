/*
 * Reads the file once as a whole version and measures the bytes it keeps, so the size reported
 * belongs to those very bytes.
 */
#include "export/picture_file.h"

#include <qv/image/regular_file.h>

namespace spin_export {

picture_file read_picture(const QString& path, qv::wait_allowance& waits) {
    qv::version_read read = qv::read_whole_version(path, waits);
    picture_file picture;
    picture.why_unsettled = read.why_unsettled;
    // Without contents, bytes and size stay empty.
    if (read.contents) {
        picture.bytes = std::move(*read.contents);
        picture.size = qv::image_from_bytes(picture.bytes, path).size();
    }
    return picture;
}

}  // namespace spin_export
