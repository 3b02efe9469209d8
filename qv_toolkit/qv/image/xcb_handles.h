#pragma once
// Owning handles for XCB: a connection that disconnects, and a reply that is freed.
//
//     const qv::xcb_connection_handle connection(xcb_connect(nullptr, nullptr));
//     const qv::xcb_reply<xcb_query_keymap_reply_t> keymap(
//         xcb_query_keymap_reply(connection.get(), xcb_query_keymap(connection.get()), nullptr));
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qv {

struct xcb_disconnector {
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};

// XCB hands out replies allocated with malloc.
struct xcb_reply_free {
    void operator()(void* reply) const noexcept { std::free(reply); }
};

using xcb_connection_handle = std::unique_ptr<xcb_connection_t, xcb_disconnector>;

template <typename Reply>
using xcb_reply = std::unique_ptr<Reply, xcb_reply_free>;

}  // namespace qv
