#pragma once
// Whether the program runs for another program, with nobody at the screen to click a box away
// (a remote controller is connected). A box that would wait for a click is then written to the
// log instead of shown, and the road it stood on goes on: nothing modal may stand between a
// command and its reply. Every modal box of the toolkit asks here, the message box and the image
// library's out-of-memory box alike. A box the user at the screen asked for, on a road no command
// reaches, is shown all the same (asked_at_screen).
//
//     qv::set_unattended_test([this] { return ipc_server.is_connected(); });
//     ...
//     if (qv::unattended()) { qv::log_box_not_shown(title, text); return; }
#include <QString>

#include <functional>

namespace qv {

// The program's test, asked on the GUI thread each time a box would be shown; an empty one (the
// start) means someone is there.
void set_unattended_test(std::function<bool()> test);
bool unattended();

// Held around a box the user at the screen asked for on a road no command reaches (the
// information box, the question before an icon is deleted, the settings dialog's errors): it is
// shown while a controller is connected too. A command handled in that box's own event loop
// decides for its own boxes again (the message box takes this back while it runs).
class asked_at_screen {
public:
    explicit asked_at_screen(bool asked = true);
    ~asked_at_screen();
    asked_at_screen(const asked_at_screen&) = delete;
    asked_at_screen& operator=(const asked_at_screen&) = delete;

private:
    bool outer_;
};

// The line on standard error that stands for a box that was not shown.
void log_box_not_shown(const QString& title, const QString& text);

}  // namespace qv
