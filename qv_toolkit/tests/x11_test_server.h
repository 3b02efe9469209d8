#pragma once
// The private X server of the X11 tests (scripts/with-x-server.sh names it in DISPLAY). Qt is
// pointed at it with -display and DISPLAY is taken away, so that code asking $DISPLAY instead
// of Qt's own connection finds no server and fails its test.
#include <qv/image/xcb_handles.h>

#include <QApplication>

#include <cstdlib>
#include <string>

namespace x11_test {

// The server's name, kept when DISPLAY is taken away.
inline std::string& server_name() {
    static std::string name;
    return name;
}

// Makes the program's QApplication (kept until exit, as Qt's platform plugins expect): on the
// xcb platform for the server of DISPLAY, or offscreen without DISPLAY, where the X11 tests skip.
inline void start_application(const char* program) {
    static std::string program_name = program;
    static std::string display_option = "-display";
    static int argc = 1;
    static char* argv[] = {program_name.data(), display_option.data(), nullptr, nullptr};
    const char* const display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        server_name() = display;
        unsetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
        argv[2] = server_name().data();
        argc = 3;
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    new QApplication(argc, argv);
}

// A connection of the test's own to the server.
inline qv::xcb_connection_handle connect(int* screen = nullptr) {
    return qv::xcb_connection_handle(xcb_connect(server_name().c_str(), screen));
}

// A round trip: the server has handled every request the connection sent before it.
inline void sync(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace x11_test
