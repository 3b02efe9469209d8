#pragma once
// Plain function objects wired into Qt's string-based signals and slots.
#include <QObject>
#include <functional>

namespace stk::qt {

// A QObject whose one slot, call(), runs the function it holds.
class lambda : public QObject {
    Q_OBJECT
public:
    explicit lambda(std::function<void()> function);
    ~lambda() override;

    // Run by call(); may be empty, then call() does nothing.
    std::function<void()> function;

public slots:
    void call();
};

// Makes `signal` of `sender` (Qt's signal-string form, e.g. SIGNAL(clicked()) or "2clicked()")
// run `receiver`'s function, with Qt's automatic connection type. The connection lasts until
// either object is destroyed; connecting twice runs the function twice per emission.
void connect(const QObject* sender, const char* signal, const lambda* receiver);

// Runs `function` once, `milliseconds` from now, on the calling thread's event loop, and
// returns at once. The calling thread must run a Qt event loop. The callback object deletes
// itself after the call; a negative delay counts as 0.
void delayed_call(int milliseconds, std::function<void()> function);

// The same, tied to `owner`: when `owner` is destroyed before the delay ends, the call is
// dropped and nothing runs. `owner` must live on the calling thread.
void delayed_call(int milliseconds, QObject* owner, std::function<void()> function);

}  // namespace stk::qt
