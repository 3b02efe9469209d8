/*
 * Reads the export's settings keys through a lookup function and turns the stored export counter
 * into a usable export number. An absent key and a stored value are told apart by whether the
 * returned QVariant is valid.
 */
#include "export/export_request.h"

#include <limits>

namespace spin_export {

export_settings read_export_settings(const stored_setting& stored) {
    export_settings s;
    // An absent key gives the fallback; a stored value, whatever it is, goes through toBool.
    const auto flag = [&stored](const char* key, bool fallback) {
        const QVariant value = stored(QLatin1String(key));
        return value.isValid() ? value.toBool() : fallback;
    };
    // An absent key reads as an empty text.
    const auto text = [&stored](const char* key) { return stored(QLatin1String(key)).toString(); };
    // An absent key stays absent, so an empty stored text is kept apart from one never stored.
    const auto optional_text = [&stored](const char* key) -> std::optional<QString> {
        const QVariant value = stored(QLatin1String(key));
        return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    s.central_html = flag("central_html", false);
    s.only_export_images = flag("only_export_images", false);
    s.no_button_export = flag("no_button_export", false);
    s.javascript_library = flag("javascript_library", false);
    s.javascript_library_url_example_html = flag("javascript_library_url_example_html", false);
    s.embed_icons = flag("embed_icons", false);
    s.always_export_jpeg = flag("always_export_jpeg", false);
    s.double_zoom_in = flag("double_zoom_in", true);
    // An absent or non-numeric value reads as 0.
    s.size_type = stored(QStringLiteral("size_type")).toInt();
    s.settings_images_prefix = text("settings_images_prefix");
    s.settings_buttons_prefix = text("settings_buttons_prefix");
    s.settings_buttons_path = text("settings_buttons_path");
    s.path_save = optional_text("path_save");
    s.photo_path = optional_text("photo_path");
    return s;
}

int export_number_from_stored(const QVariant& stored) {
    if (!stored.isValid())
        return 1;
    bool ok = false;
    // "0", "-3" or "abc" give 1, as does the largest int, since the next number would not fit; "7"
    // stays 7.
    const int number = stored.toInt(&ok);
    // The number is part of every name in the viewer's script.
    return ok && number >= 1 && number < std::numeric_limits<int>::max() ? number : 1;
}

}  // namespace spin_export
