// Makes a small photograph series and exports it through the export road, as the window would,
// for the browser tests of an exported folder.
//
//   export_fixture <folder> [key=value ...]
//
// Keys (defaults in brackets): columns [8], rows [2], start_column [1], start_row [1],
// photo [640x480] (the photographs' size), preview [320x320] and full [640x640] (the entered
// boxes), central [0], invert [0].
// The photographs go to <folder>/photos, the export to <folder> under the name "spin", and a page
// that shows the exported fragment to <folder>/index.html. The control icons are the built-in ones.
#include "../fixture_options.h"

#include "export/export_road.h"

#include <qv/image/image_freeimage.h>

#include <QCoreApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace fixture_options;

void write_image(const QImage& image, const QString& path) {
    if (!image.save(path))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Photograph i of the series: its own hue and a bar that grows with it.
void write_photograph(const QString& path, QSize size, int i, int count) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 360 / count % 360, 200, 230));
    QPainter painter(&image);
    painter.fillRect(0, size.height() * 7 / 8, size.width() * (i + 1) / count, size.height() / 8, Qt::black);
    painter.end();
    write_image(image, path);
}

class quiet_host : public spin_export::export_host {
public:
    QString choose_folder(const QString&) override { return {}; }
    void notice(const QString& text) override { std::fprintf(stderr, "notice: %s\n", qPrintable(text)); }
    void busy() override {}
    void progress() override {}
    void store_setting(const QString&, const QVariant&) override {}
    QString update_counter(const QString&, const std::function<QVariant(const QVariant&)>&) override { return {}; }
    void folder_override_used() override {}
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_fixture <folder> [key=value ...]\n");
        return 2;
    }
    try {
        qv::image_freeimage::init();
        const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
        const options given = parse(argc, argv, 2);
        const int columns = number(given, "columns", 8);
        const int rows = number(given, "rows", 2);
        const QSize photo = size_option(given, "photo", "640x480");
        const QSize preview = size_option(given, "preview", "320x320");
        const QSize full = size_option(given, "full", "640x640");

        spin_export::export_request request;
        QDir().mkpath(folder + "photos");
        for (int i = 0; i < columns * rows; ++i) {
            const QString path = folder + QStringLiteral("photos/%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0'));
            write_photograph(path, photo, i, columns * rows);
            request.images.push_back({path, {}});
        }
        spin_export::panel_fields& p = request.panel;
        p.images_horizontal = QString::number(columns);
        p.images_vertical = QString::number(rows);
        p.starting_horizontal = QString::number(number(given, "start_column", 1));
        p.starting_vertical = QString::number(number(given, "start_row", 1));
        p.output_width = QString::number(preview.width());
        p.output_height = QString::number(preview.height());
        p.output_full_width = QString::number(full.width());
        p.output_full_height = QString::number(full.height());
        p.button_distance = "20";
        p.as_speed = "4";
        p.as_delay = "0";
        p.export_name = "spin";
        p.invert_rotation = number(given, "invert", 0) != 0;
        p.show_plus_minus = p.show_play = p.show_left_right = p.show_up_down = p.show_fullscreen = p.show_drag_to_spin = true;
        request.config.enable_use_central = request.settings.central_html = number(given, "central", 0) != 0;
        request.export_folder_override = folder;

        quiet_host host;
        const spin_export::export_outcome outcome = spin_export::run_export(request, host);
        if (!outcome.ok())
            throw std::runtime_error("the export failed: " + outcome.summary().toStdString());

        QFile fragment(outcome.output_file);
        if (!fragment.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + outcome.output_file.toStdString());
        QFile page(folder + "index.html");
        if (!page.open(QIODevice::WriteOnly) ||
            page.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Rotavue export</title></head>"
                       "<body>\n" +
                       fragment.readAll() + "</body></html>\n") < 0)
            throw std::runtime_error("cannot write the page");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export_fixture: %s\n", error.what());
        return 1;
    }
}
