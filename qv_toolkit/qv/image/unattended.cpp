/*
 * Keeps the program's unattended test behind a mutex, with a per-thread flag that asked_at_screen
 * scopes set and restore; unattended() answers false inside such a scope and otherwise asks the
 * stored test, where an empty test means someone is at the screen.
 */
#include <qv/image/unattended.h>

#include <qv/image/log_line.h>

#include <mutex>
#include <utility>

namespace qv {

namespace {

std::mutex test_mutex;

// Boxes are shown on the GUI thread; a scope there speaks for the boxes of that thread.
thread_local bool asked_by_user = false;

std::function<bool()>& stored_test() {
    static std::function<bool()> test;
    return test;
}

}  // namespace

void set_unattended_test(std::function<bool()> test) {
    const std::lock_guard<std::mutex> lock(test_mutex);
    stored_test() = std::move(test);
}

bool unattended() {
    if (asked_by_user)
        return false;
    std::function<bool()> test;
    {
        const std::lock_guard<std::mutex> lock(test_mutex);
        // The test is copied under the lock and called outside it, so a test that itself calls
        // set_unattended_test can't deadlock on this mutex.
        test = stored_test();
    }
    return test && test();
}

// The enclosing scope's value is kept so that nested scopes restore it in reverse order.
asked_at_screen::asked_at_screen(bool asked) : outer_(asked_by_user) {
    asked_by_user = asked;
}

asked_at_screen::~asked_at_screen() {
    asked_by_user = outer_;
}

void log_box_not_shown(const QString& title, const QString& text) {
    log_line(stderr, "Not shown, nobody is there to answer it: " + title.toStdString() + ": " + text.toStdString());
}

}  // namespace qv
