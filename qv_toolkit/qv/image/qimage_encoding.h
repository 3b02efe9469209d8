#pragma once
// A QImage as the bytes of an image file, so that the file itself is written whole and checked
// (whole_file.h) rather than by Qt's writer, which reports no error of its closing writes.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>

namespace qv {

// `image` encoded in the format `format` names, or when that is empty the one the suffix of
// `path` names, with the writer's quality. Empty when it can't be encoded.
QByteArray encoded_qimage(const QImage& image, const QString& path, const std::string& format, int quality);

}  // namespace qv
