#pragma once
// The ICC profile of the display that shows a window, and the text fields of any ICC profile.
// On X11 the display profile is the one published on the root window (_ICC_PROFILE, or
// _ICC_PROFILE_n for screen n); without an X server there is none.
#include <qv/lcms_handles.h>

#include <QObject>
#include <QString>

class QWidget;

namespace qv {

class monitor_profile_helper : public QObject {
    Q_OBJECT
public:
    explicit monitor_profile_helper(QObject* parent = nullptr);

    // Call whenever the window moves: the first call records the screen; a move to another
    // screen whose profile can be read emits profile_changed.
    void window_moved(QWidget* widget);

    // The profile of the display showing `widget` (its screen's; the primary when null), or
    // null; `found` (when given) is set to true when a profile was read.
    static lcms_profile get_display_profile(QWidget* widget, bool* found);
    static lcms_profile get_display_profile(QWidget* widget);
    static lcms_profile get_primary_display_profile();

    static QString get_profile_description(cmsHPROFILE profile);
    static QString get_profile_manufacturer(cmsHPROFILE profile);
    static QString get_profile_model(cmsHPROFILE profile);
    // The description as well: what the copyright getter has always returned.
    static QString get_profile_copyright(cmsHPROFILE profile);

    // The desktop screen number seen by the last window_moved; -1 before the first.
    int screen_number = -1;

signals:
    // The receiver takes over the profile handle.
    void profile_changed(cmsHPROFILE profile, QString description);
};

// The profile's text of that type ("en", "US"); empty without a profile or text.
QString get_profile_info(cmsHPROFILE profile, cmsInfoType type);

}  // namespace qv
