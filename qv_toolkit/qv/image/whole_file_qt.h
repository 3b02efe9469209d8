#pragma once
// stk/whole_file.h in Qt's types: paths as QString, bytes as QByteArray, the reason as QString.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// `path` in the file system's encoding, as stk::whole_file takes it.
inline std::string native_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The bytes of `bytes`, not copied.
inline std::string_view bytes_of(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Writes `bytes` to `path` whole (stk::write_whole_file). Empty when it was written, else why not,
// in the system's words.
QString write_whole_file(const QString& path, const QByteArray& bytes);

}  // namespace qv
