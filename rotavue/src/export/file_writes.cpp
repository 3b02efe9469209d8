/*
 * Writes an export's files whole through qv::write_whole_file, turning a failure into a translated
 * message naming the target, and checks a file's leading bytes against the format its suffix
 * names.
 */
#include "export/file_writes.h"

#include "export/translation.h"

#include <qv/image/whole_file_qt.h>

namespace spin_export {

namespace {

QString cant_write(const QString& target, const QString& why) {
    return translated("Can't write %1: %2").arg(target, why);
}

}  // namespace

QString replace_with_bytes(const QString& target, const QByteArray& bytes) {
    const QString failure = qv::write_whole_file(target, bytes);
    return failure.isEmpty() ? QString() : cant_write(target, failure);
}

bool contents_match_suffix(const QByteArray& contents, const QString& suffix) {
    if (suffix == QLatin1String("jpg"))
        return contents.startsWith(QByteArray("\xFF\xD8\xFF", 3));
    if (suffix == QLatin1String("png"))
        return contents.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8));
    // Any other suffix counts as a mismatch, so such contents are saved again as decoded rather
    // than copied.
    return false;
}

}  // namespace spin_export
