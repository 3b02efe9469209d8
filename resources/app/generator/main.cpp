// Paints the application's images into a folder, at build time:
//     rotavue_image_generator <folder> <FreeSans.ttf> <FreeSansBold.ttf>
// writes <folder>/images/... and <folder>/icons_for_small_Buttons_23x22or27x27/... as the
// resource list rotavue_app.qrc names them. Everything is drawn here; only the fonts are read.
#include "app_images.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace app_images;

struct painted_image {
    QString path;
    std::function<QImage(qreal ratio)> paint;
    // Shown in the windows: painted a second time at twice the size, as "name@2x.png", which Qt
    // picks on a screen at 200%. The exported viewer's pictures are written as they are.
    bool also_at_2x = false;
};

// "images/x.png" -> "images/x@2x.png"
QString at_2x(const QString& path) {
    // Assumes the path ends in a four-character ".png", which it strips before adding "@2x.png".
    return path.left(path.size() - 4) + QStringLiteral("@2x.png");
}

// Adapts a painter that takes no ratio to the common signature; the ratio passed in is ignored.
template <typename Painter>
std::function<QImage(qreal)> at_100(Painter paint) {
    return [paint](qreal) { return paint(); };
}

// Ten controls in two states each give twenty entries, "name.png" and "name_over.png".
std::vector<painted_image> viewer_buttons() {
    const std::vector<std::pair<const char*, viewer_control>> controls = {
        {"fullscreen", viewer_control::fullscreen}, {"smaller", viewer_control::smaller},
        {"right", viewer_control::right},           {"left", viewer_control::left},
        {"up", viewer_control::up},                 {"down", viewer_control::down},
        {"play", viewer_control::play},             {"pause", viewer_control::pause},
        {"plus", viewer_control::plus},             {"minus", viewer_control::minus},
    };
    std::vector<painted_image> images;
    for (const auto& [name, control] : controls)
        for (const bool hover : {false, true})
            images.push_back({QStringLiteral("images/") + QLatin1String(name) + (hover ? "_over.png" : ".png"),
                              at_100([control = control, hover] { return viewer_button(control, hover); })});
    return images;
}

std::vector<painted_image> all_images() {
    // The frames are one-pixel lines: twice as large they are the same pixels doubled.
    std::vector<painted_image> images = {
        {"images/head_small.png", header_band, true},
        {"images/logo_small.png", header_logo, true},
        {"images/settings.png", settings_glyph, true},
        {"images/load.png", load_glyph, true},
        {"images/reset.png", reset_glyph, true},
        {"images/info.png", info_glyph, true},
        {"images/help.png", help_glyph, true},
        {"images/window_icon.png", at_100(window_icon)},
        {"images/border.png", at_100([] { return group_frame(true); })},
        {"images/border_topflat.png", at_100([] { return group_frame(false); })},
        {"images/background_show_buttons.png", show_buttons_background, true},
        {"images/background_drop.png", drop_hint, true},
        {"images/x.png", at_100(viewer_close_button)},
        {"images/drag_to_spin.png", at_100(drag_to_spin_hint)},
        {"images/default_hotspot_icon.png", at_100(default_hotspot_icon)},
        {"images/trash.png", trash_glyph, true},
        {"icons_for_small_Buttons_23x22or27x27/pipette.png", pipette_glyph, true},
        {"icons_for_small_Buttons_23x22or27x27/plus.png", plus_glyph, true},
        {"icons_for_small_Buttons_23x22or27x27/diskette.png", diskette_glyph, true},
    };
    // The viewer buttons are appended after the fixed list, so they are written last.
    for (painted_image& button : viewer_buttons())
        images.push_back(std::move(button));
    return images;
}

// addApplicationFont returns −1 when the file cannot be loaded.
bool register_font(const char* path) {
    if (QFontDatabase::addApplicationFont(QString::fromLocal8Bit(path)) >= 0)
        return true;
    std::fprintf(stderr, "rotavue_image_generator: cannot load the font %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Created before anything else, because the font database and text painting need a GUI
    // application object.
    QGuiApplication application(argc, argv);
    // Exit codes: 2 for wrong usage, 1 for a font or write failure, 0 when every image is written.
    if (argc != 4) {
        std::fprintf(stderr, "usage: rotavue_image_generator <output folder> <FreeSans.ttf> <FreeSansBold.ttf>\n");
        return 2;
    }
    // Short-circuit: the bold font is not tried if the regular one fails.
    if (!register_font(argv[2]) || !register_font(argv[3]))
        return 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const auto write = [&folder](const QString& name, const QImage& picture) {
        const QString path = folder + QLatin1Char('/') + name;
        // mkpath creates any missing subfolders, such as images/, and succeeds if they already
        // exist.
        if (QDir().mkpath(QFileInfo(path).path()) && picture.save(path, "PNG"))
            return true;
        std::fprintf(stderr, "rotavue_image_generator: cannot write %s\n", qPrintable(path));
        return false;
    };
    // Each image is painted and saved at ratio 1, then at ratio 2 if flagged. The first failure
    // stops the run, leaving the files already written in place.
    for (const painted_image& image : all_images()) {
        if (!write(image.path, image.paint(1)))
            return 1;
        if (image.also_at_2x && !write(at_2x(image.path), image.paint(2)))
            return 1;
    }
    return 0;
}
