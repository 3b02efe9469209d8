#include "export/file_writes.h"

#include "export/translation.h"

#include <qv/regular_file.h>
#include <qv/whole_file_qt.h>

#include <stk/whole_file.h>

#include <QFile>

namespace spin_export {

namespace {

constexpr qint64 copy_block = 1 << 20;

QString cant_write(const QString& target, const QString& why) {
    return translated("Can't write %1: %2").arg(target, why);
}

QString cant_write(const QString& target, const std::string& why) {
    return cant_write(target, QString::fromLocal8Bit(why.c_str()));
}

}  // namespace

QString replace_with_copy(const QString& source, const QString& target) {
    QFile in;
    const QString refused = qv::open_regular_file(in, source);
    if (!refused.isEmpty())
        return translated("Can't read %1: %2").arg(source, refused);
    stk::whole_file out(qv::native_path(target));
    if (!out.is_open())
        return cant_write(target, out.error());
    while (!in.atEnd()) {
        const QByteArray block = in.read(copy_block);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return translated("Can't read %1: %2").arg(source, in.errorString());
        if (!out.write(qv::bytes_of(block)))
            return cant_write(target, out.error());
    }
    if (!out.commit())
        return cant_write(target, out.error());
    return {};
}

QString replace_with_bytes(const QString& target, const QByteArray& bytes) {
    const QString failure = qv::write_whole_file(target, bytes);
    return failure.isEmpty() ? QString() : cant_write(target, failure);
}

QByteArray read_whole_file(const QString& path, bool* ok) {
    const std::optional<QByteArray> bytes = qv::read_regular_file(path);
    if (ok)
        *ok = bytes.has_value();
    return bytes.value_or(QByteArray());
}

bool contents_match_suffix(const QByteArray& contents, const QString& suffix) {
    if (suffix == QLatin1String("jpg"))
        return contents.startsWith(QByteArray("\xFF\xD8\xFF", 3));
    if (suffix == QLatin1String("png"))
        return contents.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8));
    return false;
}

bool is_image_file(const QString& path) {
    return !qv::read_image_with_qt(path).isNull();
}

}  // namespace spin_export
