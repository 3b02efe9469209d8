/*
 * Finds the ICC profile of the monitor a widget is on, and reports when moving a window changes
 * it. The profile bytes come from the X server root window's _ICC_PROFILE property, or
 * _ICC_PROFILE_n for screen n. A fresh XCB connection is opened for each lookup. The bytes are
 * opened as a Little CMS profile. window_moved keeps screen_number between calls and emits
 * profile_changed only when the screen index changes, a profile was found, and some receiver is
 * connected. Outside X11, or when the property is absent, the profile is null.
 */
#include <qv/monitor_profile_helper.h>

#include <QDebug>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>
#include <QWidget>

#include <qv/xcb_handles.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

namespace {

// A widget with no screen, or a screen missing from the list (where indexOf gives -1), maps to
// screen 0.
int screen_index_of(QWidget* widget) {
    if (!widget || !widget->screen())
        return 0;
    return std::max(0, QGuiApplication::screens().indexOf(widget->screen()));
}

// The bytes of _ICC_PROFILE (screen 0) or _ICC_PROFILE_n on the X server's root window.
std::vector<unsigned char> x11_icc_profile_bytes(int screen_index) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        qDebug() << "Not on an X11 display: there is no display profile";
        return {};
    }
    int default_screen = 0;
    // xcb_connect writes the display's default screen number into default_screen. The root window
    // of that screen is the one read below.
    const xcb_connection_handle connection(xcb_connect(nullptr, &default_screen));
    if (!connection || xcb_connection_has_error(connection.get())) {
        qDebug() << "Can't connect to the X server to read the display profile";
        return {};
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < default_screen && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return {};
    const xcb_window_t root = screens.data->root;

    const std::string name = screen_index == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(screen_index);
    // The atom is looked up with only_if_exists set to 1, so a missing profile property gives
    // XCB_ATOM_NONE instead of creating the atom.
    const xcb_intern_atom_cookie_t atom_cookie =
        xcb_intern_atom(connection.get(), 1, static_cast<uint16_t>(name.size()), name.c_str());
    xcb_reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection.get(), atom_cookie, nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};

    // The property length is counted in 32-bit words: 64 << 20 bytes / 4 gives 16,777,216 words.
    constexpr uint32_t max_profile_words = (64u << 20) / 4;  // no display profile is near 64 MiB
    const xcb_get_property_cookie_t property_cookie = xcb_get_property(
        connection.get(), 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, max_profile_words);
    xcb_reply<xcb_get_property_reply_t> property(xcb_get_property_reply(connection.get(), property_cookie, nullptr));
    if (!property)
        return {};
    const auto* value = static_cast<const unsigned char*>(xcb_get_property_value(property.get()));
    const int length = xcb_get_property_value_length(property.get());
    if (!value || length <= 0)
        return {};
    // The bytes are copied out because the reply that holds them is freed when this function
    // returns.
    return std::vector<unsigned char>(value, value + length);
}

// found is set only on success and is never cleared, so the caller must start it at false.
lcms_profile open_display_profile(const std::vector<unsigned char>& bytes, bool* found) {
    if (bytes.empty()) {
        qDebug() << "Requested screen has no ICC profile assocciated";
        return nullptr;
    }
    lcms_profile profile = open_profile(bytes.data(), bytes.size());
    if (!profile) {
        qDebug() << "cmsOpenProfileFromMem failed";
        return nullptr;
    }
    if (found)
        *found = true;
    return profile;
}

}  // namespace

monitor_profile_helper::monitor_profile_helper(QObject* parent) : QObject(parent) {}

void monitor_profile_helper::window_moved(QWidget* widget) {
    const int screen = screen_index_of(widget);
    // The first call only records the screen, without emitting. screen_number starts at -1, as
    // this test shows.
    if (screen_number == -1) {
        screen_number = screen;
        return;
    }
    if (screen_number == screen)
        return;
    screen_number = screen;
    bool found = false;
    // The profile goes to the local handle and is opened even when no receiver is connected.
    lcms_profile profile = get_display_profile(widget, &found);

    const QMetaMethod signal = QMetaMethod::fromSignal(&monitor_profile_helper::profile_changed);
    if (!signal.isValid())
        qWarning() << "signal_meta is invalid";
    if (found && signal.isValid() && isSignalConnected(signal)) {
        const QString description = get_profile_description(profile.get());
        // release() hands the raw profile to the signal, so the handle here no longer owns it.
        emit profile_changed(profile.release(), description);
        return;
    }
    qDebug() << "Profile not changed or nobody cares about it...";
}

lcms_profile monitor_profile_helper::get_display_profile(QWidget* widget, bool* found) {
    // The geometry is only logged; the screen alone decides which profile is read.
    if (widget)
        qDebug() << "Rect is" << widget->geometry();
    return open_display_profile(x11_icc_profile_bytes(screen_index_of(widget)), found);
}

lcms_profile monitor_profile_helper::get_display_profile(QWidget* widget) {
    return get_display_profile(widget, nullptr);
}

lcms_profile monitor_profile_helper::get_primary_display_profile() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The const_cast is needed only because QList<QScreen*>::indexOf takes a non-const pointer. An
    // unlisted primary screen falls back to screen 0.
    const int index = primary ? std::max(0, QGuiApplication::screens().indexOf(const_cast<QScreen*>(primary))) : 0;
    return open_display_profile(x11_icc_profile_bytes(index), nullptr);
}

QString get_profile_info(cmsHPROFILE profile, cmsInfoType type) {
    if (!profile)
        return {};
    // The first call, with a null buffer, returns the size needed in bytes. Example: 40 bytes with
    // a 4-byte wchar_t gives 11 zeroed elements, one more than the text needs.
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile, type, "en", "US", nullptr, 0);
    if (bytes == 0)
        return {};
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (cmsGetProfileInfo(profile, type, "en", "US", text.data(),
                          static_cast<cmsUInt32Number>(text.size() * sizeof(wchar_t))) == 0)
        return {};
    // The length is counted up to the first NUL, so the terminator and any zero padding are left
    // out of the QString.
    std::size_t length = 0;
    while (length < text.size() && text[length] != L'\0')
        ++length;
    return QString::fromWCharArray(text.data(), static_cast<int>(length));
}

QString monitor_profile_helper::get_profile_description(cmsHPROFILE profile) {
    return get_profile_info(profile, cmsInfoDescription);
}

QString monitor_profile_helper::get_profile_manufacturer(cmsHPROFILE profile) {
    return get_profile_info(profile, cmsInfoManufacturer);
}

QString monitor_profile_helper::get_profile_model(cmsHPROFILE profile) {
    return get_profile_info(profile, cmsInfoModel);
}

QString monitor_profile_helper::get_profile_copyright(cmsHPROFILE profile) {
    return get_profile_info(profile, cmsInfoDescription);
}

}  // namespace qv
