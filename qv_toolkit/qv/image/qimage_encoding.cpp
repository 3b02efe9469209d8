/*
 * Encodes a QImage into a byte array through a QImageWriter on a QBuffer, taking the format from
 * the argument or else from the path's suffix.
 */
#include <qv/image/qimage_encoding.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

namespace qv {

QByteArray encoded_qimage(const QImage& image, const QString& path, const std::string& format, int quality) {
    if (image.isNull())
        return {};
    // For example, the path "a/photo.JPG" with no format gives "jpg".
    const QByteArray format_name =
        format.empty() ? QFileInfo(path).suffix().toLower().toLatin1() : QByteArray::fromStdString(format);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format_name);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

}  // namespace qv
