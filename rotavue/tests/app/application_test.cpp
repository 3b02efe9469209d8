// The application object hands the events it receives to the visible main window, after its
// own handling; the window's answer wins. Linux never sends QFileOpenEvent: it is sent here.
#include <app/application.h>

#include <QFileOpenEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Stands in for the main window: records the file-open events it gets and answers `answer`.
class probe_window : public QWidget {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::FileOpen)
            opened.push_back(static_cast<QFileOpenEvent*>(e)->file());
        QWidget::event(e);
        return answer;
    }
    QStringList opened;
    bool answer = false;
};

qv::application<probe_window>& app() {
    static int argc = 1;
    static char name[] = "rotavue_application_tests";
    static char* argv[] = {name, nullptr};
    static auto* const application = new qv::application<probe_window>(argc, argv);
    return *application;
}

TEST(application, file_open_events_reach_the_visible_window) {
    app();
    probe_window window;
    app().main_window = &window;
    QFileOpenEvent hidden_event(QStringLiteral("/photos/early.jpg"));
    QCoreApplication::sendEvent(&app(), &hidden_event);
    EXPECT_TRUE(window.opened.isEmpty());  // not yet shown: the application alone handles it

    window.show();
    QFileOpenEvent shown_event(QStringLiteral("/photos/a.jpg"));
    const bool handled = QCoreApplication::sendEvent(&app(), &shown_event);
    EXPECT_EQ(window.opened, QStringList({"/photos/a.jpg"}));
    EXPECT_FALSE(handled);  // the window's answer, not the application's
    window.answer = true;
    QFileOpenEvent second(QStringLiteral("/photos/b.jpg"));
    EXPECT_TRUE(QCoreApplication::sendEvent(&app(), &second));

    window.hide();
    QFileOpenEvent after(QStringLiteral("/photos/late.jpg"));
    QCoreApplication::sendEvent(&app(), &after);
    EXPECT_EQ(window.opened.size(), 2);
    app().main_window = nullptr;
    window.show();
    QCoreApplication::sendEvent(&app(), &after);
    EXPECT_EQ(window.opened.size(), 2);
}

// Only the system's file-open requests go on to the window: a call queued onto the application
// object (the image library raises its out-of-memory box so from other threads) runs once.
TEST(application, a_queued_call_runs_once_while_the_window_is_shown) {
    app();
    probe_window window;
    app().main_window = &window;
    window.show();
    int runs = 0;
    QMetaObject::invokeMethod(&app(), [&runs] { ++runs; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    app().main_window = nullptr;
}

}  // namespace
