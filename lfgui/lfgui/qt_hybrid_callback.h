#pragma once
// One entry of an ordered callback list, and the dispatch that walks such a list.
//
//     lfgui::callback_list<QMouseEvent*> press;
//     press.emplace(0, [](QMouseEvent* e, bool& handled) { handled = e->button() == Qt::LeftButton; });
//     press.emplace(-1, [] { qDebug() << "runs first"; });
//     lfgui::dispatch(press, event);
#include <functional>
#include <map>
#include <type_traits>
#include <utility>

namespace lfgui {

// A callback in one of three forms; a callable is stored in the form it can be called with,
// the other two stay empty. E is the event type of the list (QPainter&, QMouseEvent*).
template <typename E>
struct qt_hybrid_callback {
    std::function<void()> plain;
    std::function<void(E)> with_event;
    // Setting the flag to true ends the dispatch of the event.
    std::function<void(E, bool&)> with_event_handled;

    qt_hybrid_callback() = default;

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, qt_hybrid_callback>>>
    qt_hybrid_callback(F&& function) {  // NOLINT: implicit on purpose, so lists take plain lambdas
        if constexpr (std::is_invocable_v<F&, E, bool&>)
            with_event_handled = std::forward<F>(function);
        else if constexpr (std::is_invocable_v<F&, E>)
            with_event = std::forward<F>(function);
        else {
            static_assert(std::is_invocable_v<F&>, "a callback takes (), (event) or (event, bool& handled)");
            plain = std::forward<F>(function);
        }
    }
};

// Lower keys run first; equal keys in the order they were inserted (multimap insertion goes
// after the entries already holding the key).
template <typename E>
using callback_list = std::multimap<int, qt_hybrid_callback<E>>;

// Runs the entries in order until one sets handled; an entry with no function set is passed
// over. Returns whether the event was handled.
template <typename E>
bool dispatch(const callback_list<E>& callbacks, E event) {
    for (const auto& entry : callbacks) {
        const qt_hybrid_callback<E>& callback = entry.second;
        bool handled = false;
        if (callback.with_event_handled)
            callback.with_event_handled(event, handled);
        else if (callback.with_event)
            callback.with_event(event);
        else if (callback.plain)
            callback.plain();
        if (handled)
            return true;
    }
    return false;
}

}  // namespace lfgui
