// MainWindow: the header bar with its buttons, the central background, the settings, about and
// help actions, and the one slot.
#include <app/mainwindow.h>

#include <app/application_config.h>
#include <app/dialog_settings.h>
#include <app/panel_placement.h>

#include <qv/image/pixel.h>
#include <qv/services/about_box.h>
#include <qv/services/help.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/label.h>
#include <qv/widgets/screen_image.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

constexpr qv::pixel_argb icon_highlight = qv::make_argb(255, 240, 240, 240);
constexpr qv::pixel_argb icon_normal = qv::make_argb(255, 129, 136, 133);

qv::button_dark* header_button(const QString& icon, int icon_x, int icon_y) {
    auto* button = new qv::button_dark;
    button->set_type(QStringLiteral("header"));
    if (!icon.isEmpty())
        button->set_icon(icon, icon_x, icon_y, icon_highlight, icon_normal);
    return button;
}

// Runs `action` after every resize of the widget it watches; owned by that widget.
class after_resize : public QObject {
public:
    after_resize(QWidget* watched, std::function<void()> action) : QObject(watched), action(std::move(action)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            action();
        return false;
    }

private:
    std::function<void()> action;
};

constexpr int mode_label_x = 715;
constexpr int mode_label_width = 200;
constexpr int help_button_from_right = 66;
constexpr int gap = 8;  // as between the header's buttons

// Where the mode label starts in a header `header_width` wide: at its place while its text ends
// a gap before the help button, else as far left as that needs, but not over the header button
// that ends at `leftmost` (the help button then covers the text's end, as in a window narrower
// than any start size).
int mode_label_place(int header_width, int text_width, int leftmost) {
    const int fitting = header_width - help_button_from_right - gap - text_width;
    return std::max(leftmost + gap, std::min(mode_label_x, fitting));
}

}  // namespace

void MainWindow::paint_central_background(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(47, 47, 47));
    painter.drawRect(0, 0, central->width(), central->height());
}

void MainWindow::paint_header(QPainter& painter, QWidget* header) {
    static const QImage band = load_app_image(QStringLiteral(":/images/head_small.png"));
    const int band_width = qv::logical_size(band).width();
    if (band_width > 0) {
        for (int x = 0; x < header->width(); x += band_width)
            painter.drawImage(x, 4, band);
    }
    static const QImage logo = load_app_image(QStringLiteral(":/images/logo_small.png"));
    painter.drawImage(120, 10, logo);
}

void MainWindow::build_header() {
    const auto config = application_config::instance();
    auto* header = new lfgui::qt_hybrid(nullptr);
    lfgui::qt_hybrid_child bar{header};
    bar.width_rel = 1.0f;
    bar.height_px = 42;
    central->add_child(bar);
    header->paint_callbacks.emplace(0, [this, header](QPainter& painter) { paint_header(painter, header); });

    auto* settings_button = header_button(QStringLiteral(":/images/settings.png"), -1, -1);
    settings_button->setToolTip(tr("Shows the settings dialog."));
    place(header, settings_button, 7, 10, 27, 26);
    connect(settings_button, &QPushButton::clicked, this, [this] { settings_clicked(); });
    if (config->disable_settings)
        settings_button->hide();

    load_button = header_button(QStringLiteral(":/images/load.png"), 7, -1);
    place(header, load_button, 485, 10, 27, 26);
    connect(load_button, &QPushButton::clicked, this, [this] { open_photos_clicked(); });

    reset_button = header_button(QStringLiteral(":/images/reset.png"), -1, -1);
    place(header, reset_button, 520, 10, 27, 26);
    connect(reset_button, &QPushButton::clicked, this, [this] { reset_clicked(); });

    if (config->enable_hotspots) {
        hotspots_button = header_button(QString(), -1, -1);
        hotspots_button->setText(tr("Hotspots"));
        hotspots_button->setCheckable(true);
        place(header, hotspots_button, 555, 10, 78, 26);
        connect(hotspots_button, &QPushButton::clicked, this, [this] { hotspots_toggled(); });
    }

    central_mode_label = new qv::label(tr("Central HTML Mode active."));
    central_mode_label->setStyleSheet(QStringLiteral("font:bold 14px;color:rgb(191,191,191);background:none;"));
    place(header, central_mode_label, mode_label_x, 13, mode_label_width, 20);
    update_central_mode_label();
    // At 200% a laptop's screen leaves the window about 960 pixels wide: the label moves left so
    // that the help button, created after it and so drawn over it, leaves its text whole.
    const QWidget* before = hotspots_button != nullptr ? static_cast<QWidget*>(hotspots_button) : reset_button;
    new after_resize(header, [header, label = central_mode_label, before] {
        label->ensurePolished();
        const int text_width = label->fontMetrics().horizontalAdvance(label->text());
        int leftmost = 0;
        for (const lfgui::qt_hybrid_child& child : header->children)
            if (child.widget == before)
                leftmost = child.x_px + child.width_px;
        for (lfgui::qt_hybrid_child& child : header->children)
            if (child.widget == label) {
                child.x_px = mode_label_place(header->width(), text_width, leftmost);
                child.width_px = std::max(mode_label_width, text_width);
            }
        header->place_children();
    });

    auto* about_button = header_button(QStringLiteral(":/images/info.png"), -1, -1);
    about_button->setToolTip(tr("Shows the about dialog."));
    place(header, about_button, -32, 11, 23, 22, 1.0f);
    connect(about_button, &QPushButton::clicked, this, [this] { about_clicked(); });

    auto* help_button = header_button(QStringLiteral(":/images/help.png"), -1, -1);
    help_button->setToolTip(tr("Shows the help window."));
    place(header, help_button, -help_button_from_right, 11, 23, 22, 1.0f);
    connect(help_button, &QPushButton::clicked, this, [this] { help_clicked(); });
}

void MainWindow::update_central_mode_label() {
    const bool shown = application_config::instance()->enable_use_central &&
                       settings.value(QStringLiteral("central_html"), false).toBool();
    central_mode_label->setVisible(shown);
}

void MainWindow::center_on_window(QWidget* dialog) const {
    const QRect window = geometry();
    const QRect current = dialog->geometry();
    const int x = (window.left() + window.right()) / 2 - (current.right() - current.left()) / 2;
    const int y = (window.top() + window.bottom()) / 2 - (current.bottom() - current.top()) / 2;
    const QRect centred(QPoint(x, y), current.size());
    // The centred dialog, with a frame like the window's, must lie where panels leave room, so
    // that none covers its "Ok"; otherwise Qt places it within that area when it shows.
    const QMargins frame(window.left() - frameGeometry().left(), window.top() - frameGeometry().top(),
                         frameGeometry().right() - window.right(), frameGeometry().bottom() - window.bottom());
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr && screen->availableGeometry().contains(centred.marginsAdded(frame)))
        dialog->setGeometry(centred);
}

void MainWindow::settings_clicked() {
    dialog_settings dialog(this, settings);
    center_on_window(&dialog);
    dialog.exec();
    update_central_mode_label();
}

void MainWindow::about_clicked() {
    qv::dialog_about about(this);
    about.default_3rdparty_libs(true, true);
    about.exec_centered_on(this);
}

void MainWindow::help_clicked() {
    // Written into this user's own cache folder, completely, then opened by its file address.
    qv::open_help(QStringLiteral(":/help/index_%1.html"));
}

void MainWindow::link_clicked(const QString& text) {
    QDesktopServices::openUrl(QUrl(text, QUrl::TolerantMode));
}
