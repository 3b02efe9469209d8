#include <sizes/image_size.h>

#include <qv/image_unified.h>

#include <QFileInfo>

std::optional<QSize> image_size_reader::size_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    const qint64 bytes = info.size();
    if (path == cached_path && modified == cached_modified && bytes == cached_bytes)
        return cached_size;

    // Pixels only: no metadata request, no turning (the sizes are those of the stored pixels).
    const qv::image_unified<qv::image_freeimage> image(path, true, false, false);
    cached_path = path;
    cached_modified = modified;
    cached_bytes = bytes;
    if (image.width() >= 1 && image.height() >= 1)
        cached_size = QSize(image.width(), image.height());
    else
        cached_size.reset();
    return cached_size;
}
