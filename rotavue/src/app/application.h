#pragma once
// The application object: a QApplication that also hands every event it receives to the main
// window while that window is visible. This is how the system's request to open a file with the
// program (QEvent::FileOpen, sent to the application object) reaches the window.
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

    // The base class sees the event first; while the window is visible its answer wins.
    bool event(QEvent* e) override {
        const bool handled = QApplication::event(e);
        if (main_window != nullptr && main_window->isVisible())
            return main_window->event(e);
        return handled;
    }
};

}  // namespace qv
