#pragma once
// Waiting in Qt tests for what the code under test does: a condition, or a window it shows
// (modal windows block the caller, so an action has to answer them while they run).
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace stk_test {

// Runs the event loop until `done` holds or `timeout_ms` has passed; returns `done()`. The
// time limit only keeps a failing test from hanging, so it is generous for loaded machines.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms)
        QTest::qWait(2);
    return done();
}

// While it lives, runs `action` on a visible top-level window of type Window each time the code
// under test shows one (modally: the action must close it).
template <typename Window>
class when_shown {
public:
    explicit when_shown(std::function<void(Window&)> action) : action(std::move(action)) {
        QObject::connect(&poll, &QTimer::timeout, [this] { look(); });
        poll.start(5);
    }
    when_shown(const when_shown&) = delete;
    when_shown& operator=(const when_shown&) = delete;

    int count() const { return seen; }
    bool appeared() const { return seen > 0; }

private:
    void look() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<Window*>(widget);
            if (window != nullptr && window->isVisible()) {
                ++seen;
                action(*window);
                return;
            }
        }
    }

    std::function<void(Window&)> action;
    QTimer poll;
    int seen = 0;
};

}  // namespace stk_test
