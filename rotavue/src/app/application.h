#pragma once
// The application object: a QApplication that also hands the system's requests to open a file
// with the program (QEvent::FileOpen, sent to the application object) to the main window while
// that window is visible. Only those: the application's other events, queued calls among them,
// are its own, and handing them on would run a queued call a second time.
#include <QApplication>
#include <QEvent>

namespace qv {

template <typename T>
class application : public QApplication {
public:
    application(int& argc, char** argv) : QApplication(argc, argv) {}
    ~application() override = default;

    // Set by main once the window exists; cleared again before the window is destroyed.
    T* main_window = nullptr;

    // The base class sees the event first; for a file-open request to a visible window, the
    // window's answer wins.
    bool event(QEvent* e) override {
        const bool handled = QApplication::event(e);
        if (e->type() == QEvent::FileOpen && main_window != nullptr && main_window->isVisible())
            return main_window->event(e);
        return handled;
    }
};

}  // namespace qv
