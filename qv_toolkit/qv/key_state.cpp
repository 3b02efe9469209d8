/*
 * Answers whether the Space key is down right now by asking the X server directly, rather than
 * relying on key events sent to this program's windows. An x_keyboard object, created once on
 * first use, opens its own XCB connection. It then scans the keyboard mapping for every key code
 * that carries the Space key sym. Each query then reads the server's keymap bitmap and checks
 * those codes. Under any platform other than xcb, or when the connection or mapping fails, the
 * answer is std::nullopt.
 */
#include <qv/key_state.h>

#include <qv/xcb_handles.h>

#include <QGuiApplication>

#include <cstdint>
#include <vector>

namespace qv {

namespace {

constexpr xcb_keysym_t keysym_space = 0x0020;  // XK_space

// A connection to the X server with the key codes that carry the Space key sym (a layout may
// put it on more than one key).
class x_keyboard {
public:
    x_keyboard() : connection_(xcb_connect(nullptr, nullptr)) {
        if (!connection_ || xcb_connection_has_error(connection_.get()) != 0) {
            connection_.reset();
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection_.get());
        // Example: key codes 8 to 255 give 248 keys. That count is sent as a uint8, and 248 fits.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const xcb_get_keyboard_mapping_cookie_t cookie =
            xcb_get_keyboard_mapping(connection_.get(), setup->min_keycode, static_cast<std::uint8_t>(count));
        // The reply is freed by the xcb_reply handle on every path out of the constructor.
        const xcb_reply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(connection_.get(), cookie, nullptr));
        if (!mapping)
            return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int per_key = mapping->keysyms_per_keycode;
        const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
        // The keysyms come as one flat array holding per_key entries for each key code. The bound
        // on total keeps the reads inside the reply if it holds fewer keys than were asked for.
        for (int key = 0; key < count && (key + 1) * per_key <= total; ++key) {
            for (int level = 0; level < per_key; ++level) {
                if (syms[key * per_key + level] == keysym_space) {
                    space_keycodes_.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + key));
                    break;
                }
            }
        }
    }

    // The answer is std::nullopt if the constructor failed, or if no key carries Space.
    std::optional<bool> space_down() const {
        if (!connection_ || space_keycodes_.empty())
            return std::nullopt;
        const xcb_reply<xcb_query_keymap_reply_t> keymap(
            xcb_query_keymap_reply(connection_.get(), xcb_query_keymap(connection_.get()), nullptr));
        if (!keymap)
            return std::nullopt;
        for (const xcb_keycode_t key : space_keycodes_)
            if ((keymap->keys[key / 8] >> (key % 8)) & 1)
                return true;
        return false;
    }

private:
    xcb_connection_handle connection_;
    std::vector<xcb_keycode_t> space_keycodes_;
};

}  // namespace

std::optional<bool> live_space_key_down() {
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    // The object is built at most once, on the first call under xcb. A failed connection stays
    // failed, so later calls also give std::nullopt.
    static const x_keyboard keyboard;
    return keyboard.space_down();
}

}  // namespace qv
