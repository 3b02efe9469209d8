#include <qv/widgets/key_state.h>

#include <qv/image/xcb_handles.h>

#include <QGuiApplication>
#include <QX11Info>

#include <cstdint>
#include <vector>

namespace qv {

namespace {

constexpr xcb_keysym_t keysym_space = 0x0020;  // XK_space

// The key codes that carry the Space key sym on a connection's server (a layout may put it on
// more than one key).
std::vector<xcb_keycode_t> space_keycodes(xcb_connection_t* connection) {
    std::vector<xcb_keycode_t> codes;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const xcb_get_keyboard_mapping_cookie_t cookie =
        xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count));
    const xcb_reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(connection, cookie, nullptr));
    if (!mapping)
        return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int per_key = mapping->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    for (int key = 0; key < count && (key + 1) * per_key <= total; ++key) {
        for (int level = 0; level < per_key; ++level) {
            if (syms[key * per_key + level] == keysym_space) {
                codes.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + key));
                break;
            }
        }
    }
    return codes;
}

}  // namespace

std::optional<bool> live_space_key_down() {
    if (qGuiApp == nullptr || !QX11Info::isPlatformX11())
        return std::nullopt;
    // Qt's own connection: it talks to the server of -display, and it lives as long as Qt.
    xcb_connection_t* const connection = QX11Info::connection();
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return std::nullopt;
    // The key codes are asked for once per connection.
    static xcb_connection_t* mapped_connection = nullptr;
    static std::vector<xcb_keycode_t> codes;
    if (mapped_connection != connection) {
        codes = space_keycodes(connection);
        mapped_connection = connection;
    }
    if (codes.empty())
        return std::nullopt;
    const xcb_reply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    if (!keymap)
        return std::nullopt;
    for (const xcb_keycode_t key : codes)
        if ((keymap->keys[key / 8] >> (key % 8)) & 1)
            return true;
    return false;
}

}  // namespace qv
