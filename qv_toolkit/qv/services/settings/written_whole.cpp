#include <qv/services/settings/written_whole.h>

#include <qv/image/regular_file.h>
#include <qv/services/settings/claim_token.h>
#include <qv/services/settings/unparsable_settings.h>

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace qv {

namespace {

// A key as QSettings keeps it: no slash at either end, none doubled.
QString kept_key(const QString& key) {
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Whether Qt writes `value` as "@Invalid()", which it reads back as nothing.
bool written_as_nothing(const QVariant& value) {
    if (!value.isValid())
        return true;
    const int type = value.userType();
    return (type == QMetaType::QStringList || type == QMetaType::QVariantList) && value.toList().isEmpty();
}

bool read_as_written(const QVariant& read, const QVariant& written) {
    if (!read.isValid())
        return written_as_nothing(written);
    const int type = written.userType();
    if (read.userType() == type)
        return read == written;
    // A number or a boolean, which Qt writes as its text: the text itself (a cut "true" converts to
    // true, and a number that is not a number is equal to none).
    if (read.userType() == QMetaType::QString && type != QMetaType::QStringList && type != QMetaType::QVariantList)
        return read.toString() == written.toString();
    QVariant as_written = read;
    return as_written.convert(type) && as_written == written;
}

}  // namespace

QString why_not_whole(const QByteArray& bytes, const QVariantMap& values) {
    const settings_parse parse = qt_parse_of_settings(bytes);
    if (parse.result == settings_parse::outcome::unknown)
        return QStringLiteral("what was written could not be checked (%1)").arg(parse.why_unknown);
    // As Qt sets them in turn: of two keys that Qt keeps as one, the later.
    QVariantMap expected;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!kept_key(it.key()).isEmpty())
            expected.insert(kept_key(it.key()), it.value());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto read = parse.values.constFind(it.key());
        if (read == parse.values.cend() || !read_as_written(read.value(), it.value()))
            return QStringLiteral("what was written holds %1 bytes, without \"%2\" whole").arg(bytes.size()).arg(it.key());
    }
    return QString();
}

QString why_file_not_whole(const QString& path, const QVariantMap& values) {
    QFile file;
    QString why = open_regular_file(file, path);
    if (!why.isEmpty())
        return why;
    if (!push_to_server(file.handle()))
        return QString::fromLocal8Bit(std::strerror(errno));
    const std::optional<QByteArray> bytes = read_open_file(file, largest_whole_file, &why);
    return bytes ? why_not_whole(*bytes, values) : why;
}

}  // namespace qv
