// Renders the main window at its start size, and the settings dialog, into PNG files:
//     mainwindow_screenshot <folder> <name prefix> [settings]
// writes <folder>/<prefix>_mainwindow.png (and at 1280 × 800 and at the smallest size,
// <prefix>_mainwindow_<w>x<h>.png) and <folder>/<prefix>_settings.png (as it opens on this
// screen: rows that don't fit scroll above "Ok"; with "settings" only this picture), the header
// with the central mode on (<prefix>_header.png: the mode label where the configuration
// offers it), the export's
// busy overlay and its box after an export that could not write everything
// (<prefix>_export_overlay.png, <prefix>_export_failed.png), and <prefix>_photos.png: the window
// with twelve photographs in five columns (the first row's tiles, the row arrows, the third
// photograph in the preview); <prefix>_no_grid.png: the same with "0" columns (all twelve in one
// row, the count warning); <prefix>_log.png: the log window as Ctrl+Shift+L shows it; in the
// admin configuration also <prefix>_hotspots.png, the same window with the hotspot editor,
// markers on the preview, tiles in its strip and the selected hotspot's icon in the editor's
// preview. The settings store is a temporary one, so the window shows the defaults. Pictures
// are in the screen's device pixels (twice the logical size at QT_SCALE_FACTOR=2).
#include <app/application.h>
#include <app/dialog_settings.h>
#include <app/mainwindow.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/label.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/radio.h>
#include <qv/widgets/widget_box_scrollable.h>
#include <qv/widgets/widget_thumbnail.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// Twelve steps around a turntable: a box whose lit face turns with the table, on a grey backdrop.
QStringList write_turntable_photos(const QString& folder) {
    QStringList paths;
    for (int step = 0; step < 12; ++step) {
        QImage photo(1200, 800, QImage::Format_RGB32);
        photo.fill(QColor(214, 214, 210));
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(120, 120, 116));
        painter.drawEllipse(QRectF(300, 600, 600, 120));
        const double angle = step * 30.0 * M_PI / 180.0;
        const double front = 260 * std::abs(std::cos(angle));
        const double side = 260 * std::abs(std::sin(angle));
        painter.setBrush(QColor(196, 64, 40));
        painter.drawRect(QRectF(600 - (front + side) / 2, 220, front, 420));
        painter.setBrush(QColor(132, 40, 26));
        painter.drawRect(QRectF(600 - (front + side) / 2 + front, 220, side, 420));
        painter.end();
        const QString path = folder + QStringLiteral("/turntable_%1.jpg").arg(step + 1);
        if (photo.save(path, "JPG", 90))
            paths += path;
    }
    return paths;
}

// A hotspot icon as a user might add one: a white pin with a dark rim on transparency.
QString write_hotspot_icon(const QString& folder) {
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 4));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawEllipse(QRectF(8, 4, 48, 48));
    painter.drawLine(QPointF(32, 52), QPointF(32, 62));
    painter.setBrush(QColor(196, 64, 40));
    painter.drawEllipse(QRectF(22, 18, 20, 20));
    painter.end();
    const QString path = folder + QStringLiteral("/pin.png");
    return icon.save(path) ? path : QString();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <name prefix>\n", argv[0]);
        return 2;
    }
    QTemporaryDir private_home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(private_home.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(private_home.filePath("cache")));
    QDir().mkpath(private_home.filePath("runtime"));
    QFile::setPermissions(private_home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(private_home.filePath("runtime")));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Rotavue v2"));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    // The window takes command-line arguments as photographs: it gets none.
    int app_argc = 1;
    qv::application<MainWindow> app(app_argc, argv);
    QDir().mkpath(folder);

    const bool settings_only = argc > 3 && QString::fromLocal8Bit(argv[3]) == QStringLiteral("settings");

    bool saved = true;
    {
        MainWindow window;
        window.show();
        QTest::qWait(50);
        if (settings_only) {
            dialog_settings dialog(&window, window.settings);
            dialog.show();
            QTest::qWait(50);
            saved = dialog.grab().save(folder + QStringLiteral("/%1_settings.png").arg(prefix));
            if (!saved)
                std::fprintf(stderr, "could not write the screenshot into %s\n", argv[1]);
            return saved ? 0 : 1;
        }
        saved = window.grab().save(folder + QStringLiteral("/%1_mainwindow.png").arg(prefix)) && saved;
        // A common laptop screen, and the smallest the window can be made.
        const QSize start_size = window.size();
        for (const QSize size : {QSize(1280, 800), window.minimumSize()}) {
            window.resize(size);
            QTest::qWait(50);
            saved = window.grab().save(folder + QStringLiteral("/%1_mainwindow_%2x%3.png")
                                                    .arg(prefix)
                                                    .arg(size.width())
                                                    .arg(size.height())) &&
                    saved;
        }
        window.resize(start_size);

        dialog_settings dialog(&window, window.settings);
        dialog.show();
        QTest::qWait(50);
        saved = dialog.grab().save(folder + QStringLiteral("/%1_settings.png").arg(prefix)) && saved;
        dialog.close();

        window.overlay_label->setText(MainWindow::tr("Saving...\r\nPlease wait."));
        window.overlay->show();
        window.overlay->raise();
        QTest::qWait(50);
        saved = window.grab().save(folder + QStringLiteral("/%1_export_overlay.png").arg(prefix)) && saved;
        window.overlay->hide();

        // An export of one photograph and one file that is none: the box lists what failed.
        QDir().mkpath(private_home.filePath("photos"));
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        photo.save(private_home.filePath("photos/01.jpg"));
        QFile broken(private_home.filePath("photos/02.jpg"));
        broken.open(QIODevice::WriteOnly);
        broken.write("no photograph");
        broken.close();
        window.images = {{private_home.filePath("photos/01.jpg"), {}}, {private_home.filePath("photos/02.jpg"), {}}};
        window.columns_field->setText(QStringLiteral("2"));
        window.rows_field->setText(QStringLiteral("1"));
        window.location_subfolder_radio->setChecked(true);
        QTimer grab_box;
        QObject::connect(&grab_box, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
                    saved = box->grab().save(folder + QStringLiteral("/%1_export_failed.png").arg(prefix)) && saved;
                    box->accept();
                }
        });
        grab_box.start(50);
        window.save();
        window.close();
    }
    {
        // The header as it is with the central mode on.
        QSettings().setValue(QStringLiteral("central_html"), true);
        MainWindow window;
        window.show();
        QTest::qWait(50);
        saved = window.central_mode_label->parentWidget()->grab().save(
                    folder + QStringLiteral("/%1_header.png").arg(prefix)) &&
                saved;
        window.close();
        QSettings().remove(QStringLiteral("central_html"));
    }
    {
        const QStringList photos = write_turntable_photos(private_home.path());
        MainWindow window;
        window.columns_field->setText(QStringLiteral("5"));
        window.rows_field->setText(QStringLiteral("3"));
        window.add_files_or_folders(photos);
        window.show();
        // The thumbnails come from the worker through the task queue.
        const auto all_shown = [&window] {
            for (QWidget* tile : window.thumbnail_strip->widgets)
                if (static_cast<qv::widget_thumbnail*>(tile)->image_label->pixmap(Qt::ReturnByValue).isNull())
                    return false;
            return !window.thumbnail_strip->widgets.empty();
        };
        for (int waited = 0; !all_shown() && waited < 20000; waited += 20)
            QTest::qWait(20);
        if (window.thumbnail_strip->widgets.size() > 2)
            emit static_cast<qv::widget_thumbnail*>(window.thumbnail_strip->widgets[2])->image_label->clicked();
        QTest::qWait(100);
        saved = photos.size() == 12 && window.grab().save(folder + QStringLiteral("/%1_photos.png").arg(prefix)) && saved;
        // The log window, opened as the user does, with the newest lines in view.
        window.show_log();
        QTest::qWait(100);
        saved = window.log_window->grab().save(folder + QStringLiteral("/%1_log.png").arg(prefix)) && saved;
        window.log_window->close();
        // The admin configuration: the hotspot editor, markers on the shown photograph (the third),
        // tiles in the editor's strip, the first hotspot selected.
        if (window.hotspots_button != nullptr && window.images.size() > 8) {
            const QString icon = write_hotspot_icon(private_home.path());
            window.hotspot_icons.insert(icon);
            window.update_cb_hotspot_icons();
            window.hotspots = {{1, icon, QStringLiteral("Handle"), QString(), QStringLiteral("<b>Handle</b> in oak"), true},
                               {2, QString(), QStringLiteral("Lid"), QString(), QString(), false},
                               {3, QString(), QStringLiteral("Base"), QString(), QString(), false},
                               {12, QString(), QStringLiteral("Back"), QString(), QString(), false}};
            window.images[2].placements = {{1, 0.42f, 0.4f}, {2, 0.55f, 0.3f}, {3, 0.5f, 0.82f}};
            window.images[8].placements = {{12, 0.5f, 0.5f}};
            window.hotspots_button->click();
            window.selected_hotspot = 0;
            window.update_selected_hotspot(&window.hotspots[0]);
            QTest::qWait(100);
            saved = window.grab().save(folder + QStringLiteral("/%1_hotspots.png").arg(prefix)) && saved;
        }
        // A count that gives no grid: every photograph in one row, and the warning.
        if (window.hotspots_button != nullptr && window.hotspots_button->isChecked())
            window.hotspots_button->click();
        window.columns_field->setText(QStringLiteral("0"));
        QTest::qWait(100);
        saved = window.grab().save(folder + QStringLiteral("/%1_no_grid.png").arg(prefix)) && saved;
        window.close();
    }
    if (!saved)
        std::fprintf(stderr, "could not write the screenshots into %s\n", argv[1]);
    return saved ? 0 : 1;
}
