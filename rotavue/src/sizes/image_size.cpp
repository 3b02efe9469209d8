#include <sizes/image_size.h>

#include <qv/image_unified.h>
#include <qv/stored_pixel_size.h>

#include <QFileInfo>

std::optional<QSize> image_size_reader::size_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        cached_failure.clear();
        return std::nullopt;
    }
    const QDateTime modified = info.lastModified();
    const qint64 bytes = info.size();
    if (path == cached_path && modified == cached_modified && bytes == cached_bytes)
        return cached_size;

    cached_path = path;
    cached_modified = modified;
    cached_bytes = bytes;
    cached_failure.clear();
    // The stored size from the file's header; a format that has to be decoded for it is loaded,
    // pixels only: no metadata request, no turning.
    cached_size = qv::stored_pixel_size(path);
    if (!cached_size) {
        const qv::image_unified<qv::image_freeimage> image(path, true, false, false);
        if (image.width() >= 1 && image.height() >= 1)
            cached_size = QSize(image.width(), image.height());
        else
            cached_failure = image.storage().load_failure();
    }
    return cached_size;
}
