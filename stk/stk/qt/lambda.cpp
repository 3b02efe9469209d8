#include <stk/qt/lambda.h>

#include <stk/assert.h>

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace stk::qt {

lambda::lambda(std::function<void()> function) : function(std::move(function)) {}

lambda::~lambda() = default;

void lambda::call() {
    if (function)
        function();
}

void connect(const QObject* sender, const char* signal, const lambda* receiver) {
    QObject::connect(sender, signal, receiver, SLOT(call()));
}

void delayed_call(int milliseconds, std::function<void()> function) {
    delayed_call(milliseconds, nullptr, std::move(function));
}

void delayed_call(int milliseconds, QObject* owner, std::function<void()> function) {
    auto* callback = new lambda(nullptr);
    if (owner != nullptr) {
        // A child of its owner goes with it, and Qt drops a timer whose receiver is gone.
        STK_ASSERT(owner->thread() == QThread::currentThread());
        callback->setParent(owner);
    }
    callback->function = [callback, function = std::move(function)] {
        // Deleted once control is back in the event loop, so no call leaves an object behind.
        callback->deleteLater();
        if (function)
            function();
    };
    QTimer::singleShot(std::max(0, milliseconds), callback, SLOT(call()));
}

}  // namespace stk::qt
