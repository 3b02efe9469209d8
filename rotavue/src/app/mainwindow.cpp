// MainWindow: construction in its documented steps, the event, close and drag handlers, the
// overlay, and the destructor.
#include <app/mainwindow.h>

#include <app/application_config.h>
#include <intake/intake_path.h>
#include <log/output_capture.h>
#include <resources/app_resources.h>
#include <sizes/window_on_screen.h>
#include <tasks/worker_pool_stop.h>

#include <qv/image/exiftool.h>
#include <qv/image/unattended.h>
#include <qv/services/app_info_box.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/message_box.h>
#include <qv/widgets/screen_image.h>
#include <qv/widgets/toolkit_resources.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QTextEdit>

#include <iostream>

namespace {

bool is_marker_file(const QString& path) {
    switch (classify_intake_path(path).kind) {
    case intake_kind::folder:
    case intake_kind::file:
        return false;
    case intake_kind::export_marker:
    case intake_kind::reset_marker:
    case intake_kind::ignored_marker:
    case intake_kind::export_dir_marker:
    case intake_kind::refused_export_dir:
        break;
    }
    return true;
}

// The family a font file registers under, or `fallback` when it registered nothing.
QString registered_family(int id, const QString& fallback) {
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? fallback : families.first();
}

}  // namespace

QImage MainWindow::load_app_image(const QString& path) {
    init_app_resources();
    return qv::load_screen_image(path);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // 2: the queue starts empty.
    task_queue.count = 0;
    // 3
    setAcceptDrops(true);

    // 4: fonts. FreeSansBold.ttf registers as the family "FreeSans" in its bold face here.
    qv::init_toolkit_resources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSans.ttf"));
    const int bold_id = QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSansBold.ttf"));
    QApplication::setFont(QFont(QStringLiteral("FreeSans"), 9));
    bold_font = QFont(registered_family(bold_id, QStringLiteral("FreeSansBold")), 11, 75);

    // 5: the feature configuration; without it nothing else is built.
    const QString config_path = application_config_resource(application_config_number());
    if (!load_application_config(config_path)) {
        qv::message_box::critical(this, tr("Failed to load application configuration"),
                                  tr("Application configuration \"%1\" could not be loaded. Exiting now.")
                                      .arg(config_path),
                                  QMessageBox::Ok, QMessageBox::NoButton);
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    const auto config = application_config::instance();

    // 6: remote mode, announced on the real standard output before the capture starts.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 2 && arguments.at(1) == QLatin1String("--enable-remote")) {
        qDebug("Enabling IPC remote mode");
        std::cout << "Enabling IPC remote mode" << std::endl;
        start_remote_control(QStringLiteral("qv.rotavue.ipc"));
    }

    // 7, then the settings store, which logs what it finds about its file.
    start_log_capture();
    settings.open();
    // 8: Ctrl+Shift+G
    qv::application_information_box::install(this);

    // 9, 10
    setStyleSheet(QStringLiteral(
        "color:rgb(184,196,191);border-color:rgb(99,99,99);font-size:12px;background-color:rgb(47,47,47);"));
    setMinimumSize(800, 400);
    resize(1100, config->only_images_and_json ? 497 : 717);
    fit_to_screen();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/window_icon.png")));

    // 11: the folder of the next export.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/');
    const QString photo_path = settings.value(QStringLiteral("photo_path"), pictures).toString();
    output_folder = settings.value(QStringLiteral("path_save"), photo_path).toString() +
                    settings.value(QStringLiteral("export_name"), QStringLiteral("rotavue")).toString() +
                    QLatin1Char('/');

    // 12: the interface, panel by panel; the overlay last, so it lies on top.
    build_central_widget();
    build_header();
    build_preview();
    build_option_panel();
    build_bundle_group();
    build_hotspot_editor();
    build_thumbnail_band();
    build_overlay();
    built = true;

    // 13 .. 15
    load_settings();
    create_log_window();
    create_editing_shortcuts();

    // 16 .. 18
    add_command_line_paths(QCoreApplication::arguments());
    if (!images.empty() && name_from_source_checkbox->isChecked())
        get_folder_name_from_loaded_images();
    update_labels();

    // 19: starts the ExifTool child now rather than at the first photograph.
    qv::exiftool::instance();

    // 20: the drain of the GUI task queue.
    auto* drain_timer = new QTimer(this);
    connect(drain_timer, &QTimer::timeout, this, [this] { run_gui_tasks(); });
    drain_timer->start(100);

    // 21 .. 23
    create_navigation_shortcuts();
    load_settings_hotspot_icons();
    app_nap.start_user(QStringLiteral("Rotavue"));
}

MainWindow::~MainWindow() {
    // Boxes are shown again: the controller's connection goes with this window.
    if (ipc_server.is_listening())
        qv::set_unattended_test(nullptr);
    // 1: the streams get their own buffers back; text not yet shown is dropped.
    if (streams_captured) {
        descriptor_capture.reset();
        std::cout.rdbuf(saved_cout_buffer);
        std::cerr.rdbuf(saved_cerr_buffer);
    }
    // 2: a running thumbnail job finishes (it may still post into task_queue); queued ones are
    // dropped. No worker runs after this.
    stop_discarding_queued(worker_pool);
    // The log window has no parent; it goes with the window.
    delete log_window;
    log_window = nullptr;
    // 3, 4: the members, then QMainWindow deletes the child widgets.
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == QEvent::FileOpen && built) {
        add_files_or_folders({static_cast<QFileOpenEvent*>(e)->file()});
        update_labels();
    }
    return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (built)
        save_settings();
    if (log_window != nullptr && log_window->isVisible())
        log_window->close();
    QMainWindow::closeEvent(e);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    // Every drag is welcome; the drop decides what to take.
    e->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* e) {
    e->acceptProposedAction();
}

void MainWindow::fit_to_screen() {
    // Before the window is shown its screen is the one it will open on.
    const QScreen* shown_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shown_on == nullptr)
        return;
    if (const std::optional<QRect> placed = sizes::window_on_screen(size(), minimumSize(), shown_on->availableGeometry()))
        setGeometry(*placed);
}

void MainWindow::build_central_widget() {
    central = new lfgui::qt_hybrid(this);
    setCentralWidget(central);
    central->paint_callbacks.emplace(0, [this](QPainter& painter) { paint_central_background(painter); });
}

void MainWindow::build_overlay() {
    overlay = new lfgui::qt_hybrid(nullptr);
    lfgui::qt_hybrid_child whole{overlay};
    whole.width_rel = 1.0f;
    whole.height_rel = 1.0f;
    central->add_child(whole);
    overlay->paint_callbacks.emplace(0, [this](QPainter& painter) {
        painter.setBrush(QColor(47, 47, 47, 130));
        painter.drawRect(0, 0, overlay->width() - 1, overlay->height() - 1);
    });

    auto* box = new lfgui::qt_hybrid(nullptr);
    lfgui::qt_hybrid_child centred{box};
    centred.x_rel = 0.5f;
    centred.y_rel = 0.5f;
    centred.anchor_x = -0.5f;
    centred.anchor_y = -0.5f;
    centred.width_px = 200;
    centred.height_px = 50;
    overlay->add_child(centred);
    box->paint_callbacks.emplace(0, [box](QPainter& painter) {
        painter.setPen(QPen(QColor(147, 147, 147, 230), 3));
        painter.setBrush(QColor(47, 47, 47, 230));
        painter.drawRect(0, 0, box->width() - 1, box->height() - 1);
    });

    overlay_label = new QLabel;
    overlay_label->setStyleSheet(QStringLiteral("background-color:none;"));
    overlay_label->setAlignment(Qt::AlignCenter);
    lfgui::qt_hybrid_child text{overlay_label};
    text.x_px = 20;
    text.y_px = 5;
    text.width_px = 160;
    text.height_px = 40;
    box->add_child(text);
    overlay->hide();
}

void MainWindow::add_command_line_paths(const QStringList& arguments) {
    // Every argument after the program, in order and unsorted; "--enable-remote" names nothing.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.isEmpty())
            continue;  // names nothing
        if (is_marker_file(argument)) {
            // A marker file opened with the program (as a file manager hands it over) acts as it
            // does when handed over later, not as a photograph. It and the arguments after it take
            // that road, in order, once the window runs: an export needs the event loop.
            QStringList rest = arguments.mid(i);
            rest.removeAll(QString());
            QTimer::singleShot(0, this, [this, rest] { add_files_or_folders(rest); });
            return;
        }
        if (QFileInfo::exists(argument))
            append_folder_or_file(argument);
    }
}
