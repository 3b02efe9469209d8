/*
 * Passes Qt's path and bytes to stk::write_whole_file and decodes its reason as local 8-bit text.
 */
#include <qv/image/whole_file_qt.h>

#include <stk/whole_file.h>

namespace qv {

QString write_whole_file(const QString& path, const QByteArray& bytes) {
    return QString::fromLocal8Bit(stk::write_whole_file(native_path(path), bytes_of(bytes)).c_str());
}

}  // namespace qv
