#include <sizes/image_size.h>

#include <qv/image/image_unified.h>
#include <qv/image/stored_pixel_size.h>

#include <QFileInfo>

namespace {

// The size of a decoded image; nothing when it holds no pixels.
std::optional<QSize> decoded_size(int width, int height) {
    if (width >= 1 && height >= 1)
        return QSize(width, height);
    return std::nullopt;
}

}  // namespace

std::optional<QSize> image_size_reader::size_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    const qint64 bytes = info.size();
    if (path == cached_path && modified == cached_modified && bytes == cached_bytes)
        return cached_size;

    cached_path = path;
    cached_modified = modified;
    cached_bytes = bytes;
    // The stored size from the file's header; a format that has to be decoded for it is loaded,
    // pixels only: no metadata request, no turning.
    cached_size = qv::stored_pixel_size(path);
    if (!cached_size) {
        const qv::image_unified<qv::image_freeimage> image(path, true, false, false);
        cached_size = decoded_size(image.width(), image.height());
    }
    return cached_size;
}

std::optional<QSize> photo_size_of(const QByteArray& bytes, const QString& path, QString* why) {
    if (const std::optional<QSize> stored = qv::stored_pixel_size(bytes, path))
        return stored;
    const qv::metadata_map no_tags;
    qv::image_freeimage image;
    image.load_contents(bytes, path, qv::metadata_source([&no_tags]() -> const qv::metadata_map& { return no_tags; }));
    const std::optional<QSize> size = decoded_size(image.width(), image.height());
    if (!size && why)
        *why = image.load_failure();
    return size;
}
