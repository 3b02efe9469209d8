// The main window in the default configuration: what it builds, the log, the shortcuts, the
// task queue, the header actions, and the shutdown with worker jobs queued.
#include "app_test_support.h"

#include <app/application_config.h>

#include <log/output_capture.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/label.h>
#include <qv/widgets/lineedit.h>

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using app_test::wait_until;
using app_test::window_test;

qv::button_dark* button_with_tip(QWidget& window, const QString& tip) {
    for (auto* button : window.findChildren<qv::button_dark*>())
        if (button->toolTip() == tip)
            return button;
    return nullptr;
}

class mainwindow : public window_test {};

// The flags of a configuration resource: only JSON booleans count; everything else leaves the
// flag as it was (false here), and text that is no JSON object changes nothing.
TEST(application_config, only_boolean_values_set_flags) {
    struct config_case {
        const char* json;
        bool hotspots, central, images_only, no_settings;
    };
    const config_case cases[] = {
        {R"({"enable_hotspots": true, "enable_use_central": false})", true, false, false, false},
        {R"({"enable_hotspots": "true", "enable_use_central": 1, "only_images_and_json": null})", false, false,
         false, false},
        {R"({"only_images_and_json": true, "disable_settings": true, "unknown_flag": true})", false, false, true,
         true},
        {R"({"enable_hotspots": true,)", false, false, false, false},  // cut off: no object
        {R"([{"enable_hotspots": true}])", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const config_case& c : cases) {
        application_config config;
        application_config_read(config, QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(config.enable_hotspots, c.hotspots) << c.json;
        EXPECT_EQ(config.enable_use_central, c.central) << c.json;
        EXPECT_EQ(config.only_images_and_json, c.images_only) << c.json;
        EXPECT_EQ(config.disable_settings, c.no_settings) << c.json;
    }
    // A flag already set stays set when the value is no boolean.
    application_config config;
    config.enable_make_js_lib = true;
    application_config_read(config, QJsonDocument::fromJson(R"({"enable_make_js_lib": "no"})").object());
    EXPECT_TRUE(config.enable_make_js_lib);
}

TEST(application_config, the_three_resources_hold_their_flags) {
    init_app_config_resources();
    struct resource_case {
        int number;
        bool hotspots, central, library, images_only, no_settings;
    };
    const resource_case cases[] = {
        {0, false, false, false, false, false},
        {1, true, true, true, false, false},
        {2, false, true, false, true, true},
    };
    for (const resource_case& c : cases) {
        QFile file(application_config_resource(c.number));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.number;
        application_config config;
        application_config_read(config, QJsonDocument::fromJson(file.readAll()).object());
        EXPECT_EQ(config.enable_hotspots, c.hotspots) << c.number;
        EXPECT_EQ(config.enable_use_central, c.central) << c.number;
        EXPECT_EQ(config.enable_make_js_lib, c.library) << c.number;
        EXPECT_EQ(config.only_images_and_json, c.images_only) << c.number;
        EXPECT_EQ(config.disable_settings, c.no_settings) << c.number;
    }
    EXPECT_TRUE(application_config_resource(3).isEmpty());
}

TEST_F(mainwindow, builds_the_default_window) {
    MainWindow window;
    ASSERT_TRUE(window.interface_built());
    // The start size, shrunk to the screen's free area (the offscreen screen is 800 x 600).
    const QRect available = window.screen()->availableGeometry();
    EXPECT_EQ(window.size(), QSize(1100, 717).boundedTo(available.size()).expandedTo(QSize(800, 400)));
    EXPECT_EQ(window.minimumSize(), QSize(800, 400));
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_EQ(window.option_panel->height(), 525);
    // Default configuration: settings offered, no hotspot toggle, no central-mode label.
    window.show();
    auto* settings_button = button_with_tip(window, "Shows the settings dialog.");
    ASSERT_NE(settings_button, nullptr);
    EXPECT_TRUE(settings_button->isVisible());
    EXPECT_EQ(window.hotspots_button, nullptr);
    EXPECT_FALSE(window.central_mode_label->isVisible());
    EXPECT_TRUE(window.overlay->isHidden());
    EXPECT_EQ(window.option_groups.size(), 6u);
    for (QWidget* group : window.hotspot_groups)
        EXPECT_TRUE(group->isHidden());
    // With an empty store the next export goes to the pictures folder's "rotavue".
    EXPECT_TRUE(window.output_folder.endsWith("/rotavue/")) << window.output_folder.toStdString();
}

TEST_F(mainwindow, the_log_window_shows_every_writer_as_plain_text) {
    MainWindow window;
    window.show();
    ASSERT_NE(window.log_window, nullptr);
    EXPECT_FALSE(window.log_window->isVisible());
    EXPECT_EQ(window.log_window->windowTitle(), "Application Log");

    std::thread worker([] {
        std::printf("printf from a worker <b>not bold</b>\n");
        std::fflush(stdout);
    });
    worker.join();
    std::fprintf(stderr, "C stderr line\n");
    qDebug("Qt message <i>&amp;</i>");
    std::cerr << "cerr line" << std::endl;
    ASSERT_TRUE(wait_until([&] {
        const QString text = window.log_window->toPlainText();
        return text.contains("cerr line") && text.contains("C stderr line") &&
               text.contains("Debug: Qt message <i>&amp;</i>") &&
               text.contains("printf from a worker <b>not bold</b>");
    })) << window.log_window->toPlainText().toStdString();

    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.log_window->isVisible());
    // Pressed in the log window itself, the shortcut brings it forward and keeps it open.
    QTest::keyClick(window.log_window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.log_window->isVisible());
    // Closing the main window closes the log window too, so the event loop can end.
    window.close();
    EXPECT_FALSE(window.log_window->isVisible());
}

TEST_F(mainwindow, the_log_shows_its_end_whenever_it_is_shown) {
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QScrollBar* bar = window.log_window->verticalScrollBar();
    const auto show_by_shortcut = [&] {
        QApplication::setActiveWindow(&window);
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.log_window));
    };
    // Written while the log window was never shown, then while it was shown and hidden again
    // (after the user had scrolled up).
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 200; ++i)
            std::cout << "round " << round << " line " << i << std::endl;
        window.pump_log();
        show_by_shortcut();
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum()) << "round " << round;
        bar->setValue(0);
        window.log_window->close();
    }
}

TEST_F(mainwindow, output_waits_while_the_log_window_has_the_focus) {
    MainWindow window;
    window.show_log();
    QApplication::setActiveWindow(window.log_window);
    window.log_window->setFocus();
    ASSERT_TRUE(wait_until([&] { return window.log_window->hasFocus(); }));
    window.pump_log();
    std::printf("while focused\n");
    std::fflush(stdout);
    window.pump_log();
    EXPECT_FALSE(window.log_window->toPlainText().contains("while focused"));
    window.log_window->clearFocus();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(wait_until([&] { return window.log_window->toPlainText().contains("while focused"); }));
}

// A program that runs for days logs every command: the window keeps the newest lines only, and
// what waits while the user reads in the log window can't grow without bound either.
TEST_F(mainwindow, the_log_keeps_a_bounded_number_of_the_newest_lines) {
    MainWindow window;
    // Megabytes of test lines stay out of the test's own output; its failures don't.
    const auto quietly = [&window](const std::function<void()>& write) {
        window.log_buffer.set_echo_descriptor(-1);
        write();
        if (window.descriptor_capture)
            window.log_buffer.set_echo_descriptor(window.descriptor_capture->original_stdout());
    };
    window.pump_log();
    const int written = MainWindow::log_line_limit + 3000;
    quietly([&] {
        for (int i = 0; i < written; ++i)
            std::cout << "soak line " << i << '\n';
        std::cout << std::flush;
        window.pump_log();
    });
    QTextDocument* document = window.log_window->document();
    EXPECT_LE(document->blockCount(), MainWindow::log_line_limit);
    EXPECT_GE(document->blockCount(), MainWindow::log_line_limit / 2);
    EXPECT_EQ(document->lastBlock().text(), QString("soak line %1").arg(written - 1));
    EXPECT_FALSE(document->toPlainText().contains("soak line 0\n"));
    // A paragraph at a time is what the document keeps; no history of every insertion beside it.
    EXPECT_FALSE(document->isUndoRedoEnabled());

    window.show_log();
    QApplication::setActiveWindow(window.log_window);
    window.log_window->setFocus();
    ASSERT_TRUE(wait_until([&] { return window.log_window->hasFocus(); }));
    const std::string line(99, 'x');
    const std::size_t focused_bytes = 3 * log_capture_buffer::default_limit;
    std::string waiting;
    quietly([&] {
        window.log_buffer.take();  // what came before the focus
        for (std::size_t bytes = 0; bytes < focused_bytes; bytes += line.size() + 1)
            std::cout << line << '\n';
        std::cout << "newest while focused" << std::endl;
        window.pump_log();
        waiting = window.log_buffer.take();
    });
    EXPECT_LE(waiting.size(), log_capture_buffer::default_limit);
    EXPECT_GT(waiting.size(), log_capture_buffer::default_limit / 4);
    EXPECT_EQ(waiting.substr(waiting.size() - 21), "newest while focused\n");
    EXPECT_EQ(waiting.substr(0, line.size() + 1), line + '\n') << "kept from a line's start";
}

TEST_F(mainwindow, shortcuts_click_their_buttons_also_while_hidden) {
    MainWindow window;
    // Three rows, the middle one shown: both row buttons lead somewhere, so neither is disabled.
    for (int i = 0; i < 12; ++i)
        window.append_image(QString("/nowhere/%1.jpg").arg(i));
    window.columns_field->setText("5");
    window.current_row = 1;
    window.update_labels();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(wait_until([&] { return window.row_up_button->isEnabled() && window.row_down_button->isEnabled(); }));
    int pipette = 0, remove = 0, up = 0, down = 0;
    ASSERT_NE(window.pipette_button, nullptr);
    ASSERT_FALSE(window.pipette_button->isVisible());
    QObject::connect(window.pipette_button, &QPushButton::clicked, [&] { ++pipette; });
    QObject::connect(window.remove_placement_button, &QPushButton::clicked, [&] { ++remove; });
    QObject::connect(window.row_up_button, &QPushButton::clicked, [&] { ++up; });
    QObject::connect(window.row_down_button, &QPushButton::clicked, [&] { ++down; });
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::keyClick(&window, Qt::Key_Delete);
    QTest::keyClick(&window, Qt::Key_Up);
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Down);
    // This configuration offers no hotspot editor: F1 does not start placing a hotspot nobody
    // could see or remove.
    EXPECT_EQ(pipette, 0);
    EXPECT_FALSE(window.pipette_button->isChecked());
    EXPECT_EQ(remove, 1);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(down, 2);
}

TEST_F(mainwindow, escape_leaves_full_screen_keeps_maximised_and_deselects) {
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.selected_hotspot = 2;
    window.setWindowState(Qt::WindowMaximized | Qt::WindowFullScreen);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.selected_hotspot, -1);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    window.selected_hotspot = 0;
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.selected_hotspot, -1);
}

TEST_F(mainwindow, posted_closures_run_on_the_gui_thread_newest_first) {
    MainWindow window;
    QString order;
    Qt::HANDLE gui = QThread::currentThreadId();
    bool on_gui = true;
    std::thread worker([&] {
        for (const char* c : {"a", "b"})
            window.task_queue.post([&, c] {
                order += c;
                on_gui = on_gui && QThread::currentThreadId() == gui;
            });
    });
    worker.join();
    ASSERT_TRUE(wait_until([&] { return order.size() == 2; }));
    EXPECT_EQ(order, "ba");
    EXPECT_TRUE(on_gui);
}

TEST_F(mainwindow, closing_with_queued_worker_jobs_drops_them_and_runs_nothing_later) {
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    auto window = std::make_unique<MainWindow>();
    window->worker_pool.add([&](stk::thread&) {
        running = true;
        while (!release)
            std::this_thread::yield();
        ++finished;
    });
    for (int i = 0; i < 300; ++i)
        window->worker_pool.add([&](stk::thread&) { ++finished; });
    ASSERT_TRUE(wait_until([&] { return running.load(); }));
    // The running job posts into the window's queue while the window goes.
    MainWindow* raw = window.get();
    window->worker_pool.add([raw](stk::thread&) { raw->task_queue.post([] { ADD_FAILURE() << "ran after close"; }); });
    // The running job is let go once the shutdown has emptied the queue; the pool (and so
    // `raw`) lives until that job has ended.
    std::thread releaser([&] {
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(raw->worker_pool.mutex);
                if (raw->worker_pool.tasks.empty())
                    break;
            }
            std::this_thread::yield();
        }
        release = true;
    });
    window->close();
    window.reset();
    releaser.join();
    EXPECT_EQ(finished, 1);
    QTest::qWait(150);  // two turns of a drain timer, had one survived
}

TEST_F(mainwindow, help_opens_this_users_copy_of_the_page) {
    app_test::url_catcher catcher;
    MainWindow window;
    auto* help = button_with_tip(window, "Shows the help window.");
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_EQ(catcher.opened.size(), 1);
    const QUrl url = catcher.opened.front();
    ASSERT_TRUE(url.isLocalFile());
    const QString path = url.toLocalFile();
    EXPECT_TRUE(path.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")))) << path.toStdString();
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("Help - Rotavue"));
}

TEST_F(mainwindow, dialogs_are_centred_when_that_stays_on_the_screen) {
    MainWindow window;
    window.setMinimumSize(0, 0);
    window.setGeometry(100, 100, 500, 300);  // the offscreen screen is 800 x 600
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setGeometry(0, 0, 201, 101);
    window.center_on_window(&dialog);
    // Corners inclusive, halves truncated: (100 + 599) / 2 - 200 / 2, (100 + 399) / 2 - 100 / 2.
    EXPECT_EQ(dialog.geometry(), QRect(249, 199, 201, 101));
    // Partly off the screen once centred: the dialog keeps its place.
    window.setGeometry(700, 100, 500, 300);
    dialog.setGeometry(5, 6, 201, 101);
    window.center_on_window(&dialog);
    EXPECT_EQ(dialog.geometry(), QRect(5, 6, 201, 101));
}

TEST_F(mainwindow, the_settings_and_about_dialogs_run_modally_and_are_gone_afterwards) {
    MainWindow window;
    window.show();
    int shown = 0;
    app_test::when_shown<QDialog> close_it([&](QDialog& dialog) {
        ++shown;
        EXPECT_TRUE(dialog.isModal());
        dialog.reject();
    });
    button_with_tip(window, "Shows the settings dialog.")->click();
    button_with_tip(window, "Shows the about dialog.")->click();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(window.findChildren<QDialog*>().isEmpty());
}

}  // namespace
