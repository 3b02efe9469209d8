// Asks a top-level X11 window to close, the way a window manager's close button does: a
// WM_DELETE_WINDOW client message. Used to end the real program gracefully under Xvfb, where
// no window manager runs.
//     x11_close_window <window name> [process id]
// Exits 0 once the message was sent to a mapped window named so (WM_NAME or _NET_WM_NAME), and
// of that process where one is given (_NET_WM_PID: two programs whose windows share a name), 1
// when none is found.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using reply = std::unique_ptr<T, free_deleter>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string window_name(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, 1024), nullptr));
    if (!r)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// The process id a window gives as its own, 0 when it gives none.
unsigned long window_process(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) != 4)
        return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
    reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <window name> [process id]\n", argv[0]);
        return 2;
    }
    const unsigned long process = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t delete_window = atom(c, "WM_DELETE_WINDOW");
    const xcb_atom_t net_name = atom(c, "_NET_WM_NAME");
    const xcb_atom_t net_pid = atom(c, "_NET_WM_PID");
    reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    int sent = 0;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (window_name(c, children[i], XCB_ATOM_WM_NAME) != argv[1] &&
                window_name(c, children[i], net_name) != argv[1])
                continue;
            if (process != 0 && window_process(c, children[i], net_pid) != process)
                continue;
            // Only a window on the screen: a window manager offers no close button before the
            // map, and the program may name its native window while it is still being built.
            if (!viewable(c, children[i]))
                continue;
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = children[i];
            message.type = protocols;
            message.data.data32[0] = delete_window;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
            ++sent;
        }
    }
    xcb_flush(c);
    xcb_disconnect(c);
    return sent > 0 ? 0 : 1;
}
