/*
 * Turns remote-command arguments into checked values and builds the export reply. whole_number
 * accepts integer types, whole doubles and decimal text, and export_layers bounds its result to 1
 * through the int maximum, giving the reason text otherwise. file_list accepts a text, a text list
 * or a list of plain variants. action_done maps an export status to an ok or error reply, adding
 * the notice after any error message.
 */
#include "remote/remote_arguments.h"

#include <cmath>
#include <limits>

namespace remote {

namespace {

// A whole number from a variant that holds a number or its decimal text.
std::optional<qlonglong> whole_number(const QVariant& value) {
    bool ok = false;
    // Booleans and every type not listed fall to default and give nothing, so true is not taken as
    // 1.
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qlonglong number = value.toLongLong(&ok);
        return ok ? std::optional<qlonglong>(number) : std::nullopt;
    }
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong(&ok);
        // Values above the largest qlonglong, such as 2^63, would not fit the cast below, so they
        // are refused.
        if (!ok || number > qulonglong(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return qlonglong(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 3.0 gives 3; 2.5, NaN and 1e16 give nothing. The 1e15 bound keeps the value within
        // qlonglong and exactly held by the double.
        if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 1e15)
            return std::nullopt;
        return qlonglong(number);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Blanks are trimmed and only base ten is read: " 4 " gives 4, while "4.0" and "0x4" give
        // nothing.
        const qlonglong number = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qlonglong>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

layers_result export_layers(const QVariantMap& args) {
    layers_result result;
    const auto found = args.constFind(QStringLiteral("VLayers"));
    if (found == args.constEnd())
        return result;
    const std::optional<qlonglong> number = whole_number(*found);
    // The upper bound lets the cast to int keep the value. An int 0 is reported as "0" (int), an
    // invalid variant as an empty value.
    if (!number || *number < 1 || *number > std::numeric_limits<int>::max()) {
        result.error = QStringLiteral("\"VLayers\" must be a whole number of rows of 1 or more, not %1")
                           .arg(found->isValid() ? QStringLiteral("\"%1\" (%2)").arg(found->toString(),
                                                                                  QString::fromLatin1(found->typeName()))
                                                 : QStringLiteral("an empty value"));
        return result;
    }
    result.layers = int(*number);
    return result;
}

std::optional<QStringList> file_list(const QVariant& files) {
    switch (files.userType()) {
    case QMetaType::QStringList:
        return files.toStringList();
    case QMetaType::QString:
        return QStringList{files.toString()};
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant& element : files.toList()) {
            // Lists and maps have no text of their own; taking them as "" would add a wrong path.
            const int type = element.userType();
            if (type == QMetaType::QVariantList || type == QMetaType::QStringList ||
                type == QMetaType::QVariantMap || type == QMetaType::QVariantHash || !element.canConvert<QString>())
                return std::nullopt;
            list << element.toString();
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

grid_split split_into_rows(int images, int layers) {
    grid_split split;
    // Zero rows would divide by zero; the split then stays at 0 columns and 0 left over.
    if (layers == 0)
        return split;
    // Example: 10 images in 3 rows give 3 columns with 1 left over.
    split.columns = images / layers;
    split.remainder = images % layers;
    return split;
}

QString left_over_notice(int images, int layers, int remainder) {
    return QStringLiteral("%1 photographs don't divide into %2 rows: %3 left over.")
        .arg(images)
        .arg(layers)
        .arg(remainder);
}

QVariantMap action_done(const spin_export::export_outcome& outcome, const QString& notice) {
    const auto with_notice = [&notice](const QString& text) {
        return notice.isEmpty() ? text : text + QLatin1Char('\n') + notice;
    };
    switch (outcome.status) {
    case spin_export::export_status::finished:
        return {{QStringLiteral("Name"), QStringLiteral("Export")},
                {QStringLiteral("Result"), QStringLiteral("ok")},
                {QStringLiteral("Message"), notice.isNull() ? QStringLiteral("") : notice}};
    case spin_export::export_status::cancelled:
        // The cancel reason comes first and the notice follows on its own line.
        return action_done_error(
            with_notice(QStringLiteral("No export folder was chosen: the folder dialog was cancelled.")));
    case spin_export::export_status::refused:
    case spin_export::export_status::failed:
        break;
    }
    // Refused and failed exports report the outcome's summary, or a fixed text when it is empty.
    const QString summary = outcome.summary();
    return action_done_error(with_notice(summary.isEmpty() ? QStringLiteral("The export failed.") : summary));
}

QVariantMap action_done_error(const QString& message) {
    return {{QStringLiteral("Name"), QStringLiteral("Export")},
            {QStringLiteral("Result"), QStringLiteral("error")},
            {QStringLiteral("Message"), message}};
}

}  // namespace remote
