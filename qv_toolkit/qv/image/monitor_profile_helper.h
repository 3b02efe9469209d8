#pragma once
// The ICC profile of the display that shows a window, and the text fields of any ICC profile.
// On X11 the display profile is the one published on the root window (_ICC_PROFILE, or
// _ICC_PROFILE_n for screen n); without an X server there is none.
#include <qv/image/lcms_handles.h>

#include <QByteArray>
#include <QObject>
#include <QString>

class QWidget;

namespace qv {

class monitor_profile_helper : public QObject {
    Q_OBJECT
public:
    explicit monitor_profile_helper(QObject* parent = nullptr);

    // Call whenever the window moves: the first call records the screen; a move to another
    // screen whose profile differs from the last one reported emits profile_changed.
    void window_moved(QWidget* widget);

    // The profile of the display showing `widget` (its screen's; the primary when null), or
    // null when the screen publishes none or it can't be read. `changed` (when given) becomes
    // true when this profile differs from the last one a lookup found, and takes the old
    // profile_reported when the screen has none; otherwise it is left as it was.
    lcms_profile get_display_profile(QWidget* widget, bool* changed);
    lcms_profile get_display_profile(QWidget* widget);
    // The primary screen's published profile, or Little CMS's built-in sRGB when it publishes
    // none: never null.
    static lcms_profile get_primary_display_profile();

    static QString get_profile_description(cmsHPROFILE profile);
    static QString get_profile_manufacturer(cmsHPROFILE profile);
    static QString get_profile_model(cmsHPROFILE profile);
    // The description as well: what the copyright getter has always returned.
    static QString get_profile_copyright(cmsHPROFILE profile);

    // The desktop screen number seen by the last window_moved; -1 before the first.
    int screen_number = -1;
    // A lookup has found a profile other than the one before; false again after a lookup that
    // finds none. A first lookup that finds none reports nothing.
    bool profile_reported = false;
    // What identifies the profile the last reported change found: X11 hands out the profile's
    // bytes, not a file, so this is their SHA-256 (empty before the first). A lookup without a
    // profile leaves it.
    QByteArray last_profile_key;

signals:
    // The receiver takes over the profile handle.
    void profile_changed(cmsHPROFILE profile, QString description);
};

// The profile's text of that type ("en", "US"); empty without a profile or text.
QString get_profile_info(cmsHPROFILE profile, cmsInfoType type);

}  // namespace qv
