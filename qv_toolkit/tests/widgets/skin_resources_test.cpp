// The skin images and fonts are compiled in with the sizes and looks the widgets rely on.
#include "widget_test_support.h"

#include <qv/widgets/toolkit_resources.h>

#include <QFile>
#include <QFontDatabase>
#include <QImageReader>

#include <gtest/gtest.h>
#include <vector>

namespace {

using widget_test::near;

// One probe per row, so one image can appear on several rows to fix several of its pixels, as the
// warning and arrow icons do.
struct skin_case {
    const char* path;
    QSize size;
    bool has_alpha;
    QPoint probe;   // a pixel whose colour the look fixes
    QColor colour;  // its colour; alpha checked too
};

// Every test here calls init_toolkit_resources before it opens any ":/" resource path.
TEST(skin_resources, sizes_and_key_colours) {
    qv::init_toolkit_resources();
    const std::vector<skin_case> cases = {
        {":/gui/checkbox/unchecked.png", {16, 16}, false, {0, 0}, QColor(99, 99, 99)},
        {":/gui/checkbox/checked.png", {16, 16}, false, {2, 13}, QColor(21, 21, 21)},
        {":/gui/checkbox/disabled_unchecked.png", {16, 16}, true, {0, 0}, QColor(99, 99, 99, 128)},
        {":/gui/checkbox/disabled_checked.png", {16, 16}, true, {8, 13}, QColor(21, 21, 21, 128)},
        {":/gui/radio/unchecked.png", {13, 13}, true, {6, 6}, QColor(0, 0, 0)},
        {":/gui/radio/checked.png", {13, 13}, true, {6, 6}, QColor(98, 102, 100)},
        {":/gui/radio/disabled_unchecked.png", {13, 13}, true, {6, 6}, QColor(79, 79, 79)},
        {":/gui/radio/disabled_checked.png", {13, 13}, true, {6, 6}, QColor(116, 118, 117)},
        {":/gui/combobox/arrow.png", {24, 24}, true, {12, 3}, QColor(0, 0, 0, 0)},
        {":/gui/button/dark_normal.png", {9, 9}, true, {4, 4}, QColor(36, 36, 36)},
        {":/gui/button/dark_pressed.png", {9, 9}, true, {4, 4}, QColor(15, 15, 15)},
        {":/gui/button/header_normal.png", {9, 9}, true, {4, 4}, QColor(48, 50, 49)},
        {":/gui/button/header_pressed.png", {9, 9}, true, {4, 4}, QColor(26, 26, 26)},
        {":/gui/fader/fader_normal_center_mark_vertical.png", {4840, 250}, true, {0, 0}, QColor(0, 0, 0, 0)},
        {":/gui/fader/fader_normal_no_center_mark_vertical.png", {4840, 250}, true, {0, 0}, QColor(0, 0, 0, 0)},
        {":/gui/fold_open.png", {15, 15}, true, {0, 0}, QColor(47, 47, 47)},
        {":/gui/fold_closed.png", {15, 15}, true, {0, 0}, QColor(47, 47, 47)},
        {":/gui/warning_yellow.png", {47, 41}, true, {0, 0}, QColor(0, 0, 0, 0)},
        {":/gui/warning_yellow.png", {47, 41}, true, {12, 33}, QColor(242, 192, 28)},
        {":/gui/warning_yellow.png", {47, 41}, true, {23, 22}, QColor(36, 36, 36)},
        {":/gui/icon_arrow_up.png", {11, 7}, true, {5, 5}, QColor(240, 240, 240)},
        {":/gui/icon_arrow_up.png", {11, 7}, true, {0, 0}, QColor(0, 0, 0, 0)},
        {":/gui/icon_arrow_down.png", {11, 7}, true, {5, 1}, QColor(240, 240, 240)},
        {":/gui/icon_arrow_down.png", {11, 7}, true, {0, 6}, QColor(0, 0, 0, 0)},
    };
    // Each row checks the size, the presence of an alpha channel and one probe pixel of its image.
    for (const auto& c : cases) {
        const QImage image(c.path);
        // ASSERT rather than EXPECT, so a resource that fails to load ends the test instead of
        // going on to measure a null image.
        ASSERT_FALSE(image.isNull()) << c.path;
        EXPECT_EQ(image.size(), c.size) << c.path;
        EXPECT_EQ(image.hasAlphaChannel(), c.has_alpha) << c.path;
        const QColor actual = image.pixelColor(c.probe);
        // The colour must be near within 3, and the alpha is compared on its own within 1: the
        // disabled checkbox rows with alpha 128 accept 127 to 129. The message prints the actual
        // colour as #AARRGGBB.
        EXPECT_TRUE(near(actual, c.colour, 3) && std::abs(actual.alpha() - c.colour.alpha()) <= 1)
            << c.path << " at " << c.probe.x() << "," << c.probe.y() << ": " << qPrintable(actual.name(QColor::HexArgb));
    }
}

// Every frame of the fader sprite shows its knob one step higher than the frame before.
TEST(skin_resources, fader_knob_climbs_frame_by_frame) {
    qv::init_toolkit_resources();
    // The 4840-pixel-wide sprite holds 121 frames of 40 pixels, numbered 0 to 120.
    const QImage sprite(":/gui/fader/fader_normal_no_center_mark_vertical.png");
    // Returns the first row, scanning down from y 10 to 239, whose pixel in the frame's column is
    // more than half opaque, or -1 if none is. Frame 0 is probed at x 13 and frame 120 at x 4813.
    const auto knob_top = [&sprite](int frame) {
        const int x = 40 * frame + 9 + 4;  // inside the knob, left of the groove
        for (int y = 10; y < 240; ++y)
            if (sprite.pixelColor(x, y).alpha() > 128)
                return y;
        return -1;
    };
    EXPECT_GT(knob_top(0), 200) << "at the bottom";
    EXPECT_LT(knob_top(120), 15) << "at the top";
    // Each frame is compared with the one before it, and EXPECT_LE lets two neighbouring frames
    // share a row, so the check only forbids the knob moving down.
    for (int frame = 1; frame <= 120; ++frame)
        EXPECT_LE(knob_top(frame), knob_top(frame - 1)) << frame;
    // The centre mark crosses the groove at half height in the marked sprite only.
    const QImage marked(":/gui/fader/fader_normal_center_mark_vertical.png");
    // x is 40 * 120 + 20 - 5 = 4815, inside the last frame, and y 125 is half of the 250-pixel
    // height. The same point is light in the marked sprite and fully transparent in the unmarked
    // one.
    EXPECT_GT(qGray(marked.pixel(40 * 120 + 20 - 5, 125)), 150);
    EXPECT_EQ(sprite.pixelColor(40 * 120 + 20 - 5, 125).alpha(), 0);
}

// The row arrows stand where their buttons put them: the up arrow's tip at its top, the down
// arrow's at its bottom, each centred across (the button centres the image, not the ink).
TEST(skin_resources, row_arrows_point_their_way) {
    qv::init_toolkit_resources();
    struct ink {
        std::vector<int> rows;  // alpha summed along each row
        double centre_x = 0;
    };
    const auto measure = [](const QString& path) {
        // Converted to ARGB32 so that qAlpha reads a true alpha whatever format the file is stored
        // in.
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ink result;
        // total is the summed alpha and moment the alpha-weighted sum of pixel centres (x + 0.5).
        double total = 0, moment = 0;
        for (int y = 0; y < image.height(); ++y) {
            result.rows.push_back(0);
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                result.rows.back() += alpha;
                total += alpha;
                moment += alpha * (x + 0.5);
            }
        }
        // The weighted mean minus half the width, so 0 means the ink is centred. For an 11-wide
        // image whose ink lies only in column 5, the result is 5.5 - 5.5 = 0. An image with no ink
        // gives 99, which fails the 0.25 checks below.
        result.centre_x = total > 0 ? moment / total - image.width() / 2.0 : 99;
        return result;
    };
    const ink up = measure(":/gui/icon_arrow_up.png");
    const ink down = measure(":/gui/icon_arrow_down.png");
    // At least 5 rows, and the same count in both images, so that comparing the first and last
    // rows means something.
    ASSERT_GE(up.rows.size(), 5u);
    ASSERT_EQ(up.rows.size(), down.rows.size());
    // The ink of the up arrow's top row must be under a third of its bottom row's ink, and the
    // down arrow must be the other way round.
    EXPECT_LT(up.rows.front() * 3, up.rows.back()) << "narrow at the top";
    EXPECT_GT(down.rows.front(), down.rows.back() * 3) << "narrow at the bottom";
    EXPECT_NEAR(up.centre_x, 0, 0.25);
    EXPECT_NEAR(down.centre_x, 0, 0.25);
}

TEST(skin_resources, fonts_are_the_freefont_families) {
    qv::init_toolkit_resources();
    for (const char* path : {":/images/FreeSans.ttf", ":/images/FreeSansBold.ttf"}) {
        QFile font(path);
        ASSERT_TRUE(font.open(QIODevice::ReadOnly)) << path;
        // The font is registered from its bytes, and a negative id means Qt rejected it. The bold
        // file must also report the "FreeSans" family.
        const int id = QFontDatabase::addApplicationFontFromData(font.readAll());
        ASSERT_GE(id, 0) << path;
        EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains("FreeSans")) << path;
    }
}

}  // namespace
