#include "export/export_request.h"

#include <QSettings>

#include <limits>

namespace spin_export {

namespace {

std::optional<QString> optional_text(const QSettings& settings, const QString& key) {
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key).toString();
}

}  // namespace

export_settings read_export_settings(const QSettings& settings) {
    export_settings s;
    const auto flag = [&settings](const char* key, bool fallback) {
        return settings.value(QLatin1String(key), fallback).toBool();
    };
    const auto text = [&settings](const char* key) { return settings.value(QLatin1String(key)).toString(); };
    s.central_html = flag("central_html", false);
    s.only_export_images = flag("only_export_images", false);
    s.no_button_export = flag("no_button_export", false);
    s.javascript_library = flag("javascript_library", false);
    s.javascript_library_url_example_html = flag("javascript_library_url_example_html", false);
    s.embed_icons = flag("embed_icons", false);
    s.always_export_jpeg = flag("always_export_jpeg", false);
    s.double_zoom_in = flag("double_zoom_in", true);
    s.size_type = settings.value(QStringLiteral("size_type"), 0).toInt();
    s.settings_images_prefix = text("settings_images_prefix");
    s.settings_buttons_prefix = text("settings_buttons_prefix");
    s.settings_buttons_path = text("settings_buttons_path");
    s.path_save = optional_text(settings, QStringLiteral("path_save"));
    s.photo_path = optional_text(settings, QStringLiteral("photo_path"));
    bool ok = false;
    const int id = settings.value(QStringLiteral("rotavue_id"), 1).toInt(&ok);
    s.rotavue_id = usable_export_number(ok ? id : 0);
    return s;
}

int usable_export_number(int stored) {
    // The number is part of every name in the viewer's script.
    return stored >= 1 && stored < std::numeric_limits<int>::max() ? stored : 1;
}

}  // namespace spin_export
