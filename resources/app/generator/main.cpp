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
    std::function<QImage()> paint;
};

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
                              [control = control, hover] { return viewer_button(control, hover); }});
    return images;
}

std::vector<painted_image> all_images() {
    std::vector<painted_image> images = {
        {"images/head_small.png", header_band},
        {"images/logo_small.png", header_logo},
        {"images/settings.png", settings_glyph},
        {"images/load.png", load_glyph},
        {"images/reset.png", reset_glyph},
        {"images/info.png", info_glyph},
        {"images/help.png", help_glyph},
        {"images/window_icon.png", window_icon},
        {"images/border.png", [] { return group_frame(true); }},
        {"images/border_topflat.png", [] { return group_frame(false); }},
        {"images/background_show_buttons.png", show_buttons_background},
        {"images/background_drop.png", drop_hint},
        {"images/x.png", viewer_close_button},
        {"images/drag_to_spin.png", drag_to_spin_hint},
        {"images/default_hotspot_icon.png", default_hotspot_icon},
        {"images/trash.png", trash_glyph},
        {"icons_for_small_Buttons_23x22or27x27/pipette.png", pipette_glyph},
        {"icons_for_small_Buttons_23x22or27x27/plus.png", plus_glyph},
        {"icons_for_small_Buttons_23x22or27x27/diskette.png", diskette_glyph},
    };
    for (painted_image& button : viewer_buttons())
        images.push_back(std::move(button));
    return images;
}

bool register_font(const char* path) {
    if (QFontDatabase::addApplicationFont(QString::fromLocal8Bit(path)) >= 0)
        return true;
    std::fprintf(stderr, "rotavue_image_generator: cannot load the font %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: rotavue_image_generator <output folder> <FreeSans.ttf> <FreeSansBold.ttf>\n");
        return 2;
    }
    if (!register_font(argv[2]) || !register_font(argv[3]))
        return 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const painted_image& image : all_images()) {
        const QString path = folder + QLatin1Char('/') + image.path;
        if (!QDir().mkpath(QFileInfo(path).path()) || !image.paint().save(path, "PNG")) {
            std::fprintf(stderr, "rotavue_image_generator: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
