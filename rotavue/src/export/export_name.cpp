/*
 * Turns the "Name:" field or an output-name override into a single folder name and reports why it
 * can't be used.
 */
#include "export/export_name.h"

#include "export/translation.h"

#include "viewer/path_component.h"

namespace spin_export {

namespace {

QString without_separators(QString text) {
    text.remove(QLatin1Char('/'));
    text.remove(QLatin1Char('\\'));
    return text;
}

}  // namespace

export_name_result export_name(const QString& field, const std::optional<QString>& override_name) {
    export_name_result result;
    // An override is taken even when empty, so it is refused rather than replaced by "rotavue".
    if (override_name) {
        result.name = without_separators(*override_name);
    } else {
        result.name = without_separators(field);
        // The field alone falls back to "rotavue", e.g. when it held only "/".
        if (result.name.isEmpty())
            result.name = QStringLiteral("rotavue");
    }
    if (result.name.isEmpty())
        result.error = translated("The export name is empty.");
    else if (result.name == QLatin1String(".") || result.name == QLatin1String(".."))
        result.error = translated("The export name can't be \"%1\": it must name a folder.").arg(result.name);
    else if (!viewer::is_path_component(result.name))
        result.error = translated("The export name must not contain control characters such as line breaks or tabs.");
    return result;
}

}  // namespace spin_export
