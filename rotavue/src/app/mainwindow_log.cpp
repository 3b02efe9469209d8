// MainWindow: the log capture and its window, the GUI task queue's drain and the shortcuts.
#include <app/mainwindow.h>

#include <app/application_config.h>

#include <log/output_capture.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/dark_scrollbars.h>

#include <QScrollBar>
#include <QShortcut>
#include <QTextEdit>

#include <cstdlib>
#include <iostream>

namespace {

QShortcut* application_shortcut(const QKeySequence& keys, QWidget* parent) {
    auto* shortcut = new QShortcut(keys, parent);
    shortcut->setContext(Qt::ApplicationShortcut);
    return shortcut;
}

// ROTAVUE_LOG_ECHO=1 also writes the captured output to the original standard output (for a
// terminal, or a test runner that shows a failing test's output).
bool echo_requested() {
    const char* value = std::getenv("ROTAVUE_LOG_ECHO");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

}  // namespace

void MainWindow::start_log_capture() {
    // The descriptors first: what stdio still holds goes to the real output.
    std::cout.flush();
    std::cerr.flush();
    descriptor_capture = std::make_unique<output_capture>(log_buffer, echo_requested());
    saved_cout_buffer = std::cout.rdbuf(&log_buffer);
    saved_cerr_buffer = std::cerr.rdbuf(&log_buffer);
    streams_captured = true;
}

void MainWindow::create_log_window() {
    auto* show_log_shortcut = application_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")), this);

    if (descriptor_capture)
        descriptor_capture->flush();
    log_window = new QTextEdit;
    // The newest lines only, and no undo history of every line appended: a program that runs for
    // days would grow with every command it logs.
    log_window->setUndoRedoEnabled(false);
    log_window->document()->setMaximumBlockCount(log_line_limit);
    // Plain text: file names and library messages are never markup.
    log_window->setPlainText(QString::fromUtf8(QByteArray::fromStdString(log_buffer.take())));
    log_window->resize(800, 300);
    log_window->setStyleSheet(
        QStringLiteral("background-color:rgb(47,47,47);color:rgb(184,196,191);border-color:rgb(99,99,99);"));
    log_window->setWindowTitle(QStringLiteral("Application Log"));
    qv::set_dark_scrollbars(log_window);

    connect(show_log_shortcut, &QShortcut::activated, this, [this] { show_log(); });
    connect(&log_timer, &QTimer::timeout, this, [this] { pump_log(); });
    log_timer.start(100);
}

void MainWindow::pump_log() {
    // While the user works in the log window (selecting text), new output waits.
    if (log_window == nullptr || log_window->hasFocus())
        return;
    if (descriptor_capture)
        descriptor_capture->flush();
    const std::string text = log_buffer.take();
    if (text.empty())
        return;
    // A paragraph of plain text: QTextEdit::append would guess rich text from a tag in a line.
    QString shown = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    QTextCursor cursor(log_window->document());
    cursor.movePosition(QTextCursor::End);
    if (!log_window->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(shown);
    log_window->verticalScrollBar()->setValue(log_window->verticalScrollBar()->maximum());
}

void MainWindow::show_log() {
    if (log_window == nullptr)
        return;
    if (log_window->isVisible()) {
        log_window->activateWindow();
        return;
    }
    log_window->show();
    // The newest text in view: hidden, the window had no size to scroll in, so what the pump
    // wrote meanwhile (and the text it started with) lay below the view.
    QTextCursor end(log_window->document());
    end.movePosition(QTextCursor::End);
    log_window->setTextCursor(end);
    log_window->ensureCursorVisible();  // lays the text out as far as its end
    log_window->verticalScrollBar()->setValue(log_window->verticalScrollBar()->maximum());
}

void MainWindow::run_gui_tasks() {
    task_queue.run_all();
}

void MainWindow::leave_full_screen_and_deselect() {
    if (isFullScreen())
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    selected_hotspot = -1;
    update_selected_hotspot(nullptr);
}

void MainWindow::create_editing_shortcuts() {
    connect(application_shortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { leave_full_screen_and_deselect(); });
    // The buttons exist from construction on, also while their panel is hidden. Placing a hotspot
    // needs the hotspot editor: without it nobody could see or remove what a click places.
    connect(application_shortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] {
        if (pipette_button != nullptr && application_config::instance()->enable_hotspots)
            pipette_button->click();
    });
    connect(application_shortcut(QKeySequence(Qt::Key_Delete), this), &QShortcut::activated, this, [this] {
        if (remove_placement_button != nullptr)
            remove_placement_button->click();
    });
}

void MainWindow::create_navigation_shortcuts() {
    connect(application_shortcut(QKeySequence(Qt::Key_Up), this), &QShortcut::activated, this, [this] {
        if (row_up_button != nullptr)
            row_up_button->click();
    });
    connect(application_shortcut(QKeySequence(Qt::Key_Down), this), &QShortcut::activated, this, [this] {
        if (row_down_button != nullptr)
            row_down_button->click();
    });
    connect(application_shortcut(QKeySequence(Qt::Key_Right), this), &QShortcut::activated, this,
            [this] { next_column(); });
    connect(application_shortcut(QKeySequence(Qt::Key_Left), this), &QShortcut::activated, this,
            [this] { previous_column(); });
}
