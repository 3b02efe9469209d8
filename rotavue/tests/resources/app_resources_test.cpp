// The application's compiled-in images and help pages: present at the sizes the windows and the
// exported viewer place them at, with the looks they rely on.
#include <qt_application.h>

#include <qv/widgets/checkbox.h>
#include <qv/widgets/toolkit_resources.h>
#include <resources/app_resources.h>

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTextCodec>

#include <gtest/gtest.h>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

// A resource path together with the pixel size its image must have.
struct sized_image {
    QString path;
    QSize size;
};

// Prefix of the small-button icons inside the resource system; the name is used as it stands.
const QString small_buttons = QStringLiteral(":/icons_for_small_Buttons_23x22or27x27/");

// The 22 images of the exported viewer's buttons that "Fill with default buttons" writes.
std::vector<QString> viewer_button_paths() {
    // Ten names, each with a normal and an _over hover image, make 20 paths. x.png and
    // drag_to_spin.png bring the total to 22.
    std::vector<QString> paths;
    for (const char* name : {"fullscreen", "smaller", "right", "left", "up", "down", "play", "pause", "plus", "minus"})
        for (const char* suffix : {".png", "_over.png"})
            paths.push_back(QStringLiteral(":/images/") + name + suffix);
    paths.push_back(QStringLiteral(":/images/x.png"));
    paths.push_back(QStringLiteral(":/images/drag_to_spin.png"));
    return paths;
}

// The colour type byte of a PNG file's header chunk: 2 is RGB, 6 RGB with alpha.
int png_colour_type(const QString& path) {
    // Returns -1 for a file that cannot be opened, is too short, or lacks the PNG signature.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // 26 bytes reach the colour type: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // and 4 each for width and height, then one bit-depth byte, which puts the colour type at
    // index 25.
    const QByteArray head = file.read(26);
    // The byte is read through unsigned char, so the result lies in 0..255 rather than going
    // negative.
    return head.size() == 26 && head.startsWith("\x89PNG") ? static_cast<unsigned char>(head[25]) : -1;
}

TEST(app_resources, every_image_loads_at_its_size) {
    // Registers the compiled-in resources before any ':/' path is read.
    init_app_resources();
    std::vector<sized_image> cases = {
        {":/images/head_small.png", {800, 38}},
        {":/images/logo_small.png", {307, 27}},
        {":/images/settings.png", {14, 13}},
        {":/images/load.png", {13, 12}},
        {":/images/reset.png", {14, 12}},
        {":/images/info.png", {5, 11}},
        {":/images/help.png", {7, 11}},
        {":/images/border.png", {9, 9}},
        {":/images/border_topflat.png", {9, 9}},
        {":/images/background_show_buttons.png", {291, 52}},
        // The smallest window (800 x 400) leaves a preview of 350 x 208 for the hint.
        {":/images/background_drop.png", {320, 160}},
        {":/images/window_icon.png", {256, 256}},
        {":/images/x.png", {26, 26}},
        {":/images/drag_to_spin.png", {95, 50}},
        {":/images/default_hotspot_icon.png", {32, 32}},
        {":/images/trash.png", {13, 12}},
        {small_buttons + "pipette.png", {13, 12}},
        {small_buttons + "plus.png", {10, 10}},
        {small_buttons + "diskette.png", {13, 12}},
    };
    // The 20 button images must be 24 x 24. x.png and drag_to_spin.png are skipped because their
    // own sizes are listed above.
    for (const QString& path : viewer_button_paths())
        if (!path.endsWith("x.png") && !path.endsWith("drag_to_spin.png"))
            cases.push_back({path, {24, 24}});
    for (const sized_image& c : cases) {
        // A null image means the path is missing or the file does not decode.
        const QImage image(c.path);
        ASSERT_FALSE(image.isNull()) << qPrintable(c.path);
        EXPECT_EQ(image.size(), c.size) << qPrintable(c.path);
    }
}

// The pictures the windows show have a twin for screens at 200%, "name@2x.png": twice the size,
// the same picture (halved again it gives back the 100% one), drawn at that size rather than
// stretched from it (it holds detail a stretch of the 100% picture does not).
TEST(app_resources, window_pictures_have_a_sharp_twin_at_twice_the_size) {
    init_app_resources();
    const std::vector<QString> pictures = {
        ":/images/head_small.png", ":/images/logo_small.png", ":/images/settings.png",
        ":/images/load.png",       ":/images/reset.png",      ":/images/info.png",
        ":/images/help.png",       ":/images/trash.png",      ":/images/background_show_buttons.png",
        ":/images/background_drop.png", small_buttons + "pipette.png", small_buttons + "plus.png",
        small_buttons + "diskette.png",
    };
    // Mean difference of two same-sized pictures over all four channels, 0 .. 255.
    const auto difference = [](const QImage& a, const QImage& b) {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                       std::abs(qAlpha(p) - qAlpha(q));
            }
        // Divides by four channels per pixel, so identical pictures give 0 and the greatest
        // possible difference is 255.
        return sum / (4.0 * a.width() * a.height());
    };
    for (const QString& path : pictures) {
        const QString twin_path = path.left(path.size() - 4) + "@2x.png";
        // Premultiplied: the colour of a clear pixel counts for nothing.
        const QImage one = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage two = QImage(twin_path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(two.isNull()) << qPrintable(twin_path);
        // Twice the size on each side: settings.png at 14 x 13 needs a twin of 28 x 26.
        EXPECT_EQ(two.size(), one.size() * 2) << qPrintable(twin_path);
        EXPECT_EQ(two.devicePixelRatio(), 2.0) << qPrintable(twin_path) << ": Qt reads the ratio from the name";
        EXPECT_EQ(QImage(path).hasAlphaChannel(), QImage(twin_path).hasAlphaChannel()) << qPrintable(twin_path);
        // Halving the twin smoothly must come close to the 100% picture, at under 12 of 255 on
        // average.
        QImage halved = two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        halved.setDevicePixelRatio(1);
        EXPECT_LT(difference(halved, one), 12.0) << qPrintable(twin_path) << ": not the same picture";
        // Stretching the 100% picture up must differ from the twin by more than 1 of 255.
        // Otherwise the twin adds no detail.
        QImage stretched = one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        stretched.setDevicePixelRatio(2);
        EXPECT_GT(difference(stretched, two), 1.0) << qPrintable(twin_path) << ": only a stretch of the 100% picture";
    }
}

// The frames are drawn nine-slice from these exact greys; their inside must match the panel.
TEST(app_resources, frame_images_have_the_exact_grey_levels) {
    init_app_resources();
    using row = std::array<int, 9>;
    using frame = std::array<row, 9>;
    // Each row holds the nine grey levels of one pixel row, left to right. The shared rows let
    // both frames be written as nine rows each.
    const row side = {65, 59, 47, 47, 47, 47, 47, 41, 29};
    const row shadow = {54, 45, 40, 40, 40, 40, 40, 36, 26};
    const row bottom = {40, 31, 28, 28, 28, 28, 28, 26, 24};
    const row black = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // border_topflat.png uses the side row for its top rows too, where border.png has two rows of
    // its own.
    const std::vector<std::pair<QString, frame>> cases = {
        {":/images/border.png",
         {row{80, 72, 65, 65, 65, 65, 65, 55, 41}, row{72, 69, 59, 59, 59, 59, 59, 46, 32}, side, side, side, side,
          shadow, bottom, black}},
        {":/images/border_topflat.png", {side, side, side, side, side, side, shadow, bottom, black}},
    };
    for (const auto& [path, greys] : cases) {
        // Checks the stored PNG header as well as the decoded image's alpha flag.
        EXPECT_EQ(png_colour_type(path), 2) << qPrintable(path) << ": a 24-bit RGB file without alpha";
        const QImage image(path);
        ASSERT_EQ(image.size(), QSize(9, 9)) << qPrintable(path);
        EXPECT_FALSE(image.hasAlphaChannel()) << qPrintable(path);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // greys is indexed row first, so y picks the row and x the column.
                const int grey = greys[y][x];
                EXPECT_TRUE(qRed(pixel) == grey && qGreen(pixel) == grey && qBlue(pixel) == grey)
                    << qPrintable(path) << " at " << x << "," << y << ": " << qPrintable(QColor(pixel).name())
                    << " instead of grey " << grey;
            }
    }
}

// The viewer shows these on the photograph: 32-bit with alpha, a visible glyph, clear corners,
// and a hover look that differs from the normal one.
TEST(app_resources, viewer_buttons_are_visible_shapes_with_alpha) {
    init_app_resources();
    for (const QString& path : viewer_button_paths()) {
        // The header must give colour type 6, RGBA as stored.
        EXPECT_EQ(png_colour_type(path), 6) << qPrintable(path) << ": a 32-bit RGBA file";
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << qPrintable(path);
        int solid = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                solid += qAlpha(image.pixel(x, y)) >= 128 ? 1 : 0;
        // More than a quarter of the pixels must be solid; for a 24 x 24 button that means over
        // 144 of its 576 pixels.
        EXPECT_GT(solid, image.width() * image.height() / 4) << qPrintable(path);
        // The top-left corner must be fully clear.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << qPrintable(path) << ": a shape, not a square";
        if (path.endsWith("_over.png")) {
            // The normal image shares the hover image's name without '_over'. The two must differ
            // in at least one pixel.
            const QString normal = QString(path).replace("_over.png", ".png");
            EXPECT_NE(image, QImage(normal).convertToFormat(QImage::Format_ARGB32)) << qPrintable(path);
        }
    }
}

// The small buttons recolour their icon by its alpha: a light glyph on transparency.
TEST(app_resources, button_icons_are_light_glyphs_on_transparency) {
    init_app_resources();
    const std::vector<QString> paths = {
        ":/images/settings.png",      ":/images/load.png",          ":/images/reset.png",
        ":/images/info.png",          ":/images/help.png",          ":/images/trash.png",
        small_buttons + "pipette.png", small_buttons + "plus.png",  small_buttons + "diskette.png",
    };
    for (const QString& path : paths) {
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << qPrintable(path);
        EXPECT_TRUE(QImage(path).hasAlphaChannel()) << qPrintable(path);
        int solid = 0, clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                solid += qAlpha(pixel) >= 128 ? 1 : 0;
                clear += qAlpha(pixel) == 0 ? 1 : 0;
                // Only pixels with some coverage must be light. Fully clear pixels may hold any
                // colour.
                if (qAlpha(pixel) > 0) {
                    EXPECT_GE(qGray(pixel), 200) << qPrintable(path) << " at " << x << "," << y;
                }
            }
        const int area = image.width() * image.height();
        // At least an eighth of the box must be solid and a sixth fully clear. A 13 x 12 icon of
        // 156 pixels therefore needs 19 solid and 26 clear pixels.
        EXPECT_GE(solid, area / 8) << qPrintable(path) << ": the glyph is too faint";
        EXPECT_GE(clear, area / 6) << qPrintable(path) << ": the glyph fills its box";
    }
}

// The picture of the "Show Buttons:" group: each of the panel's six check boxes (x 39, 84, 129,
// 189, 234, 275; y 64; 18 x 18 in the group, picture at 18, 33) sits right under a bracket of
// its own, with icons above the bracket, and covers none of the picture's artwork.
TEST(app_resources, show_buttons_check_boxes_land_in_their_brackets) {
    init_app_resources();
    // The check boxes come from the toolkit, so its resources are registered as well.
    qv::init_toolkit_resources();
    // RGB32 lets each pixel be compared directly with the opaque panel colour.
    const QImage picture = QImage(":/images/background_show_buttons.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(291, 52));
    const QPoint picture_at(18, 33);
    // Any pixel of the picture that is not this panel grey counts as artwork.
    const QRgb panel = qRgb(47, 47, 47);

    // The group's background: panel grey, with the picture at (18, 33).
    QImage group(450, 121, QImage::Format_RGB32);
    group.fill(panel);
    // The temporary QPainter finishes painting at the end of this statement, before group is read.
    QPainter(&group).drawImage(picture_at, picture);
    QLabel host;
    host.setFixedSize(group.size());
    // Top-left alignment keeps the pixmap at (0, 0), so the pixels of shot and group line up one
    // to one.
    host.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    host.setPixmap(QPixmap::fromImage(group));
    const std::array<int, 6> check_box_x = {39, 84, 129, 189, 234, 275};
    std::vector<QRect> boxes;
    for (const int x : check_box_x) {
        // Each check box has host as its Qt parent, which deletes it when host goes out of scope.
        auto* box = new qv::checkbox(&host, true);
        box->setGeometry(x, 64, 18, 18);
        boxes.push_back(box->geometry());
    }
    host.show();
    // grab renders the label together with its child check boxes.
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), group.size());

    // Each indicator: the pixels its check box changed, in picture coordinates.
    std::vector<QRect> indicators;
    for (const QRect& box : boxes) {
        // Unites a one-pixel rect for every pixel the box changed. This gives the indicator's
        // bounds even when the box leaves part of its area untouched.
        QRect changed;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (shot.pixel(x, y) != group.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        ASSERT_FALSE(changed.isEmpty());
        // Shifted by -picture_at into the picture's own coordinates, where artwork is tested.
        indicators.push_back(changed.translated(-picture_at));
    }
    // All indicators must share the top of the first one.
    const int indicator_top = indicators.front().top();

    // The brackets: runs of columns with artwork in the rows just above the indicators.
    const auto artwork = [&](int x, int y) { return picture.pixel(x, y) != panel; };
    std::vector<std::pair<int, int>> runs;
    // For each column, looks for artwork in the seven rows above the indicators. Adjacent marked
    // columns join into a run [first, last], and a gap starts a new run.
    for (int x = 0; x < picture.width(); ++x) {
        bool marked = false;
        for (int y = indicator_top - 7; y < indicator_top; ++y)
            marked = marked || artwork(x, y);
        if (marked && (runs.empty() || runs.back().second != x - 1))
            runs.push_back({x, x});
        else if (marked)
            runs.back().second = x;
    }
    // Runs and indicators pair by order, because both lists are built with increasing x.
    ASSERT_EQ(runs.size(), indicators.size()) << "one bracket per check box";
    for (std::size_t i = 0; i < indicators.size(); ++i) {
        const QRect& indicator = indicators[i];
        const auto [left, right] = runs[i];
        SCOPED_TRACE(testing::Message() << "check box " << i << " at picture x " << indicator.left() << " to "
                                        << indicator.right() << ", bracket " << left << " to " << right);
        EXPECT_EQ(indicator.top(), indicator_top);
        EXPECT_LE(left, indicator.left());
        EXPECT_GE(right, indicator.right());
        // Comparing the sums of both edges compares the doubled centres, so a tolerance of 2
        // allows a shift of one pixel.
        EXPECT_LE(std::abs((left + right) - (indicator.left() + indicator.right())), 2) << "centred under its bracket";
        bool icon_above = false;
        // Icons: any artwork above the bracket rows within the bracket's columns.
        for (int y = 0; y < indicator_top - 7; ++y)
            for (int x = left; x <= right; ++x)
                icon_above = icon_above || artwork(x, y);
        EXPECT_TRUE(icon_above);
        // The min keeps y inside the picture should an indicator reach past its bottom.
        for (int y = indicator.top(); y <= std::min(indicator.bottom(), picture.height() - 1); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                ASSERT_FALSE(artwork(x, y)) << "the check box covers artwork at " << x << "," << y;
    }
}

// What one help page must show: its resource path, its html lang code, window title and h1
// heading, plus texts in its own language.
struct help_page {
    QString path;
    QString language, title, heading;
    std::vector<QString> texts;  // link texts and words of the two paragraphs
};

TEST(app_resources, help_pages_are_utf8_html_with_their_titles) {
    init_app_resources();
    const std::vector<help_page> pages = {
        {":/help/index_en.html", "en", "Help - Rotavue", "Help",
         {"You can find detailed instruction to the usage of this program in the following video tutorial: ",
          ">Introduction to Rotavue</a>", "A downloadable manual (PDF) is available ", ">here</a>"}},
        {":/help/index_de.html", "de", "Hilfe - Rotavue", "Hilfe",
         {"Eine ausführliche Anleitung zur Bedienung dieses Programms", ">Einführung in Rotavue</a>",
          "Ein Handbuch (PDF) zum Herunterladen", ">hier</a>"}},
    };
    for (const help_page& page : pages) {
        QFile file(page.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(page.path);
        const QByteArray bytes = file.readAll();
        // ConverterState counts the bytes that are not valid UTF-8 in invalidChars.
        QTextCodec::ConverterState state;
        const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
        EXPECT_EQ(state.invalidChars, 0) << qPrintable(page.path) << ": not UTF-8";
        EXPECT_TRUE(text.startsWith("<!DOCTYPE html>")) << qPrintable(page.path);
        // Fragments both pages share: the lang, charset, title and heading tags, and the style
        // values.
        std::vector<QString> expected = {
            "<html lang=\"" + page.language + "\">", "<meta charset=\"utf-8\">",
            "<title>" + page.title + "</title>",    "<h1>" + page.heading + "</h1>",
            "background-color: #222222",           "color: #728a84",
            "font-family: verdana",                "font-size: 22px",
            "font-size: 12px",                     "color: #b8c4bf",
            "margin-left: 20px",
        };
        // The page's own texts join the shared fragments.
        expected.insert(expected.end(), page.texts.begin(), page.texts.end());
        for (const QString& part : expected)
            EXPECT_TRUE(text.contains(part)) << qPrintable(page.path) << " lacks " << qPrintable(part);
        // Exactly two paragraphs, one per text block.
        EXPECT_EQ(text.count("<p>"), 2) << qPrintable(page.path);
        // Exactly two links into the same site.
        EXPECT_EQ(text.count("href=\"https://www.quorvane.example/"), 2) << qPrintable(page.path);
    }
}

}  // namespace
