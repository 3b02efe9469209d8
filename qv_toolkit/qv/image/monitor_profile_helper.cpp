/*
 * Reads the ICC profile that an X11 screen publishes as a root-window property over XCB, opens it
 * with Little CMS, and follows a window from screen to screen. window_moved only records the
 * screen on its first call. On later calls it looks the profile up only when the screen has
 * changed. get_display_profile keeps profile_reported and last_profile_key, the SHA-256 of the
 * last profile it found, and these two decide whether a lookup counts as a change. profile_changed
 * is emitted only when a change is found and a receiver is connected. get_primary_display_profile
 * falls back to the built-in sRGB. The text fields come from a two-call cmsGetProfileInfo for
 * en/US.
 */
#include <qv/image/monitor_profile_helper.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>
#include <QWidget>
#include <QX11Info>

#include <qv/image/xcb_handles.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

namespace {

// The screen's position in QGuiApplication::screens(); 0 without a widget or a screen, and
// indexOf's -1 is clamped to 0.
int screen_index_of(QWidget* widget) {
    if (!widget || !widget->screen())
        return 0;
    return std::max(0, QGuiApplication::screens().indexOf(widget->screen()));
}

// A profile a screen publishes on the X root window: the property's name and bytes.
struct published_profile {
    std::string property;
    QByteArray bytes;   // empty: none, or it could not be read
    const char* why_none = nullptr;  // for the log, where the caller keeps one
};

// _ICC_PROFILE (screen 0) or _ICC_PROFILE_n on the root window of the X server Qt talks to
// (the one of -display, which need not be $DISPLAY's).
published_profile read_published_profile(int screen_index) {
    published_profile published;
    // Screen 2, for example, gives "_ICC_PROFILE_2".
    published.property = screen_index == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(screen_index);
    if (!QX11Info::isPlatformX11()) {
        published.why_none = "Not on an X11 display: there is no display profile";
        return published;
    }
    xcb_connection_t* const connection = QX11Info::connection();
    // No why_none here, so the caller logs only its general "no ICC profile" line.
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return published;

    // only_if_exists is 1, so the lookup never creates the atom on the server.
    const xcb_intern_atom_cookie_t atom_cookie = xcb_intern_atom(
        connection, 1, static_cast<uint16_t>(published.property.size()), published.property.c_str());
    const xcb_reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, atom_cookie, nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return published;  // nobody ever published it

    // The length argument of xcb_get_property counts 4-byte words, so this asks for at most 64
    // MiB.
    constexpr uint32_t max_profile_words = (64u << 20) / 4;  // no display profile is near 64 MiB
    const xcb_get_property_cookie_t property_cookie =
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(QX11Info::appRootWindow()), atom->atom,
                         XCB_GET_PROPERTY_TYPE_ANY, 0, max_profile_words);
    const xcb_reply<xcb_get_property_reply_t> property(xcb_get_property_reply(connection, property_cookie, nullptr));
    if (!property)
        return published;
    // A nonzero bytes_after means the value runs past the requested length; a cut-off profile is
    // not returned.
    if (property->bytes_after != 0) {
        published.why_none = "The display profile is too large to read";
        return published;
    }
    const auto* value = static_cast<const char*>(xcb_get_property_value(property.get()));
    const int length = xcb_get_property_value_length(property.get());
    if (value != nullptr && length > 0)
        published.bytes = QByteArray(value, length);
    return published;
}

lcms_profile open_published(const published_profile& published) {
    lcms_profile profile = open_profile(published.bytes.constData(), std::size_t(published.bytes.size()));
    if (!profile)
        qDebug() << "cmsOpenProfileFromMem failed";
    return profile;
}

}  // namespace

monitor_profile_helper::monitor_profile_helper(QObject* parent) : QObject(parent) {}

void monitor_profile_helper::window_moved(QWidget* widget) {
    const int screen = screen_index_of(widget);
    // The first call does no lookup and emits nothing.
    if (screen_number == -1) {
        screen_number = screen;
        return;
    }
    if (screen_number == screen)
        return;
    screen_number = screen;
    bool changed = false;
    lcms_profile profile = get_display_profile(widget, &changed);

    // Looked up on every screen change; an invalid signal is logged and nothing is emitted.
    const QMetaMethod signal = QMetaMethod::fromSignal(&monitor_profile_helper::profile_changed);
    if (!signal.isValid())
        qWarning() << "signal_meta is invalid";
    // Take the screen-with-profile to screen-without case: profile_reported was true, so changed
    // is true and the signal carries a null handle and an empty description. release() hands the
    // handle to the receiver; otherwise it is closed when `profile` goes out of scope.
    if (changed && signal.isValid() && isSignalConnected(signal)) {
        const QString description = get_profile_description(profile.get());
        emit profile_changed(profile.release(), description);
        return;
    }
    qDebug() << "Profile not changed or nobody cares about it...";
}

lcms_profile monitor_profile_helper::get_display_profile(QWidget* widget, bool* changed) {
    const published_profile published = read_published_profile(screen_index_of(widget));
    if (published.bytes.isEmpty()) {
        if (published.why_none != nullptr)
            qDebug() << published.why_none;
        qDebug() << "Current screen has no ICC profile";
        // `changed` takes the old flag before it is cleared, so only the first profile-less lookup
        // after a reported profile counts as a change.
        if (changed)
            *changed = profile_reported;
        profile_reported = false;
        return nullptr;
    }
    // Identical profiles on two screens give the same key, so moving between them reports no
    // change and `changed` stays as the caller set it.
    const QByteArray key = QCryptographicHash::hash(published.bytes, QCryptographicHash::Sha256).toHex();
    if (key != last_profile_key) {
        last_profile_key = key;
        profile_reported = true;
        if (changed)
            *changed = true;
    }
    qDebug() << "Screen profile is" << QString::fromStdString(published.property + " sha256:" + key.toStdString());
    // The key is already updated when the bytes then fail to open, and a null handle is returned.
    return open_published(published);
}

lcms_profile monitor_profile_helper::get_display_profile(QWidget* widget) {
    return get_display_profile(widget, nullptr);
}

lcms_profile monitor_profile_helper::get_primary_display_profile() {
    QScreen* const primary = QGuiApplication::primaryScreen();
    // Index 0 when there is no primary screen or it is not in the list.
    const int index = primary ? std::max(0, QGuiApplication::screens().indexOf(primary)) : 0;
    // Without a word in the log: a screen without a usable profile is taken as sRGB, as
    // colour-managed programs do.
    const published_profile published = read_published_profile(index);
    if (!published.bytes.isEmpty())
        if (lcms_profile profile = open_profile(published.bytes.constData(), std::size_t(published.bytes.size())))
            return profile;
    return make_srgb_profile();
}

QString get_profile_info(cmsHPROFILE profile, cmsInfoType type) {
    if (!profile)
        return {};
    // With a null buffer the call returns the size the text needs, in bytes.
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile, type, "en", "US", nullptr, 0);
    if (bytes == 0)
        return {};
    // The size in bytes is divided into wchar_t units, plus one extra zero, so the text always
    // ends in a terminator.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (cmsGetProfileInfo(profile, type, "en", "US", text.data(),
                          static_cast<cmsUInt32Number>(text.size() * sizeof(wchar_t))) == 0)
        return {};
    // Counts up to the first NUL, so the terminator included in the byte count is not copied into
    // the QString.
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
