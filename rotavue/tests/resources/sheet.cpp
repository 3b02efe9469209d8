// The sheet of the application's images: every PNG of the compiled-in collection on one dark
// page (small ones enlarged, pixel for pixel), then the images in use: the header bar with its
// buttons, the "Show Buttons:" group with its check boxes, the small buttons, the viewer's
// buttons on light and dark pictures, and the empty preview. For a reviewer to look at.
//     QT_QPA_PLATFORM=offscreen rotavue_app_resources_sheet <sheet.png>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/toolkit_resources.h>
#include <resources/app_resources.h>

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>
#include <vector>

namespace {

// The page background colour; main fills the sheet with it, empty_previews fills its gaps with it,
// and the checkerboard greys are picked to stand out against it.
const QColor sheet_colour(30, 31, 31);
const QColor panel_colour(47, 47, 47);
const QColor caption_colour(150, 160, 157);
const QColor heading_colour(198, 213, 210);
// The two icon colours are passed as the last two arguments of every set_icon call below, so all
// buttons on the sheet get the same pair.
constexpr qv::pixel_argb icon_light = qv::make_argb(255, 240, 240, 240);
constexpr qv::pixel_argb icon_grey = qv::make_argb(255, 129, 136, 133);

// Draws `image` enlarged `factor` times with hard pixel edges.
void draw_enlarged(QPainter& painter, const QPoint& at, const QImage& image, int factor) {
    // save and restore keep the SmoothPixmapTransform change local, so the Antialiasing hint main
    // sets on the painter is unaffected.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(at, image.size() * factor), image);
    painter.restore();
}

// WA_DontShowOnScreen lets show() make the widget and its children visible without opening a
// window, so grab() paints them as they would appear; callers pass locals, which are destroyed on
// return.
QImage grab(QWidget& widget) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    return widget.grab().toImage();
}

// Writes down the page: headings, then rows of items that wrap at the page's width.
class page_writer {
public:
    // The painter is held by reference, so a page_writer must not outlive the QPainter it is
    // given; width is the page width at which rows wrap.
    page_writer(QPainter& painter, int width) : painter(painter), width(width) {}

    void heading(const QString& text) {
        // Closing the current row first puts a heading below everything drawn so far; drawText
        // takes a baseline, hence y + 14, and a heading uses 14 + 24 = 38 pixels in all.
        next_row();
        y += 14;
        painter.setPen(heading_colour);
        painter.setFont(QFont("FreeSans", 11, QFont::Bold));
        painter.drawText(QPoint(margin, y + 14), text);
        y += 24;
    }
    // An item of `size` with a caption under it; returns where to draw it.
    QPoint item(const QSize& size, const QString& caption) {
        // A cell is as wide as the wider of its item and its caption, so a long caption pushes the
        // next item right instead of running under it.
        const int caption_width = QFontMetrics(caption_font()).horizontalAdvance(caption);
        const int cell_width = std::max(size.width(), caption_width);
        // The x > margin test places the first item of a row even when it is wider than the page,
        // so an oversized item never wraps into an empty row; a later item wraps once its right
        // edge would pass width - margin (1384 on the 1400-wide sheet).
        if (x > margin && x + cell_width > width - margin)
            next_row();
        const QPoint at(x, y);
        painter.setPen(caption_colour);
        painter.setFont(caption_font());
        // The caption's baseline sits 13 pixels under the item, and the 20 added to the row height
        // leaves room for it.
        painter.drawText(QPoint(x, y + size.height() + 13), caption);
        x += cell_width + 18;
        row_height = std::max(row_height, size.height() + 20);
        return at;
    }
    void next_row() {
        // The 8-pixel gap follows only a non-empty row, so a next_row right before heading() adds
        // nothing twice.
        y += row_height + (row_height > 0 ? 8 : 0);
        x = margin;
        row_height = 0;
    }
    // The lowest pixel row in use, the open row included; main crops the sheet to it.
    int bottom() const { return y + row_height; }

private:
    static QFont caption_font() { return QFont("FreeSans", 8); }
    static constexpr int margin = 16;
    QPainter& painter;
    int width;
    // x, y is where the next item goes; row_height is the tallest item plus caption in the open
    // row, 0 while it is empty.
    int x = margin, y = 4, row_height = 0;
};

// Every PNG under the collection's folders, sorted by path.
std::vector<QString> collection_images() {
    std::vector<QString> paths;
    // Paths beginning with ":/" are in Qt's resource system; QDirIterator without the
    // Subdirectories flag lists only each folder's direct entries, and from ":/gui" only the arrow
    // icons are kept.
    for (const char* folder : {":/images", ":/icons_for_small_Buttons_23x22or27x27", ":/gui"}) {
        QDirIterator it(folder);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(".png") && (QString(folder) != ":/gui" || path.contains("icon_arrow")))
                paths.push_back(path);
        }
    }
    // QDirIterator gives no fixed order, so sorting keeps the sheet's layout the same from run to
    // run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

void catalogue(page_writer& page, QPainter& painter) {
    page.heading("Every image, small ones enlarged (factor in brackets)");
    for (const QString& path : collection_images()) {
        const QImage image(path);
        // 72 divided by the longer side, clamped to 1..8: a 23x22 icon gets 72 / 23 = 3, a 5x5 one
        // gets 14 and is cut to 8, anything over 72 pixels gets 0 and is raised to 1.
        const int factor = std::clamp(72 / std::max(image.width(), image.height()), 1, 8);
        // mid(2) drops the leading ":/" from the caption.
        const QString caption = QString("%1  %2x%3 (x%4)").arg(path.mid(2)).arg(image.width()).arg(image.height()).arg(factor);
        const QPoint at = page.item(image.size() * factor, caption);
        // A checkerboard under the image shows its transparent parts.
        painter.save();
        const QRect area(at, image.size() * factor);
        // Squares are 8 pixels, coloured by the parity of column plus row; the intersection with
        // area trims the last squares when a side is not a multiple of 8.
        for (int y = area.top(); y <= area.bottom(); y += 8)
            for (int x = area.left(); x <= area.right(); x += 8)
                painter.fillRect(QRect(x, y, 8, 8) & area, ((x - area.left()) / 8 + (y - area.top()) / 8) % 2
                                                              ? QColor(58, 58, 58) : QColor(40, 40, 40));
        painter.restore();
        // Drawn after the checkerboard so the squares show only through the image's transparent
        // pixels.
        draw_enlarged(painter, at, image, factor);
    }
}

qv::button_dark* header_button(QWidget* parent, const QString& icon, int x_offset, const QRect& place) {
    // The button is a child of parent, so Qt deletes it with the parent.
    auto* button = new qv::button_dark(parent);
    button->set_type("header");
    button->set_icon(icon, x_offset, -1, icon_light, icon_grey);
    button->setGeometry(place);
    return button;
}

// The header bar as the main window lays it out, 900 wide so the band's seam shows.
QImage header_bar() {
    constexpr int width = 900;
    QImage background(width, 42, QImage::Format_RGB32);
    background.fill(panel_colour);
    {
        QPainter painter(&background);
        const QImage band(":/images/head_small.png");
        // The band is tiled from x 0 in steps of its own width until it covers all 900 pixels, so
        // any seam between tiles shows.
        for (int x = 0; x < width; x += band.width())
            painter.drawImage(x, 4, band);
        painter.drawImage(120, 10, QImage(":/images/logo_small.png"));
    }
    // The painter above is in its own block so that it is destroyed, and painting has ended,
    // before background is turned into a pixmap.
    QLabel bar;
    bar.setFixedSize(background.size());
    bar.setPixmap(QPixmap::fromImage(background));
    // Positions are in the label's coordinates; info and help are anchored to the right edge
    // through width - 32 and width - 66.
    header_button(&bar, ":/images/settings.png", -1, {7, 10, 27, 26});
    header_button(&bar, ":/images/load.png", 7, {485, 10, 27, 26});
    header_button(&bar, ":/images/reset.png", -1, {520, 10, 27, 26});
    header_button(&bar, ":/images/info.png", -1, {width - 32, 11, 23, 22});
    header_button(&bar, ":/images/help.png", -1, {width - 66, 11, 23, 22});
    return grab(bar);
}

// The nine-slice group frame as the main window draws it.
void draw_frame(QPainter& painter, const QRect& area, const QImage& frame) {
    // Only source pixels inside 9x9 are read: the four 3x3 corners are copied unchanged, each edge
    // is stretched from a one-pixel slice at column or row 3, and the middle is left undrawn so
    // the fill shows through; for 450x91 the top edge is the 1x3 slice at (3, 0) stretched to
    // 444x3.
    const int w = area.width(), h = area.height();
    painter.save();
    painter.translate(area.topLeft());
    painter.drawImage(QRect(0, 0, 3, 3), frame, QRect(0, 0, 3, 3));
    painter.drawImage(QRect(w - 3, 0, 3, 3), frame, QRect(6, 0, 3, 3));
    painter.drawImage(QRect(0, h - 3, 3, 3), frame, QRect(0, 6, 3, 3));
    painter.drawImage(QRect(w - 3, h - 3, 3, 3), frame, QRect(6, 6, 3, 3));
    painter.drawImage(QRect(3, 0, w - 6, 3), frame, QRect(3, 0, 1, 3));
    painter.drawImage(QRect(3, h - 3, w - 6, 3), frame, QRect(3, 6, 1, 3));
    painter.drawImage(QRect(0, 3, 3, h - 6), frame, QRect(0, 3, 3, 1));
    painter.drawImage(QRect(w - 3, 3, 3, h - 6), frame, QRect(6, 3, 3, 1));
    painter.restore();
}

// The top of the option panel: the flat-topped grid group over the "Show Buttons:" group.
QImage show_buttons_group() {
    QImage background(450, 211, QImage::Format_RGB32);
    background.fill(panel_colour);
    {
        QPainter painter(&background);
        draw_frame(painter, QRect(0, 0, 450, 91), QImage(":/images/border_topflat.png"));
        // The first frame covers rows 0..90 and the second starts at row 90, so the second's top
        // edge overdraws the first's bottom row.
        draw_frame(painter, QRect(0, 90, 450, 121), QImage(":/images/border.png"));
        painter.drawImage(18, 90 + 33, QImage(":/images/background_show_buttons.png"));
        painter.setPen(QColor(184, 196, 191));
        painter.setFont(QFont("FreeSans", 11, QFont::Bold));
        painter.drawText(20, 90 + 25, "Show Buttons:");
    }
    QLabel group;
    group.setFixedSize(background.size());
    group.setPixmap(QPixmap::fromImage(background));
    // Only the fourth box, i == 3, gets false as its second argument; main captions the image
    // "up/down unchecked".
    const int xs[] = {39, 84, 129, 189, 234, 275};
    for (std::size_t i = 0; i < std::size(xs); ++i)
        (new qv::checkbox(&group, i != 3))->setGeometry(xs[i], 90 + 64, 18, 18);
    return grab(group);
}

// The small buttons with their icons, as the hotspot editor, the bundle group, the settings
// dialog and the thumbnail band place them.
QImage small_buttons() {
    struct small_button {
        QString icon;
        QRect place;
        int x_offset, y_offset;
    };
    // Each entry gives the icon, its place on the panel and the two offsets passed to set_icon;
    // the two arrow buttons share x 214 and stack at y 2..29 and 32..59 in the 64-pixel panel.
    const std::vector<small_button> buttons = {
        {":/icons_for_small_Buttons_23x22or27x27/pipette.png", {10, 10, 21, 20}, 4, -1},
        {":/images/trash.png", {36, 10, 21, 20}, 4, -1},
        {":/icons_for_small_Buttons_23x22or27x27/plus.png", {62, 10, 21, 20}, 5, 5},
        {":/images/load.png", {88, 10, 21, 20}, 4, -1},
        {":/icons_for_small_Buttons_23x22or27x27/diskette.png", {114, 10, 21, 20}, 4, -1},
        {":/images/load.png", {150, 9, 23, 22}, -1, -1},
        {":/images/reset.png", {178, 9, 23, 22}, -1, -1},
        {":/gui/icon_arrow_up.png", {214, 2, 23, 28}, -1, 4},
        {":/gui/icon_arrow_down.png", {214, 32, 23, 28}, -1, 17},
    };
    QLabel panel;
    panel.setFixedSize(250, 64);
    // The label has no pixmap, so the style sheet gives it the panel colour behind the buttons.
    panel.setStyleSheet("background-color:rgb(47,47,47);");
    for (const small_button& b : buttons) {
        auto* button = new qv::button_dark(&panel);
        button->set_icon(b.icon, b.x_offset, b.y_offset, icon_light, icon_grey);
        button->setGeometry(b.place);
    }
    return grab(panel);
}

// A stand-in photograph: a sky-to-ground gradient with a light and a dark patch.
QImage photograph(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient light(0, 0, 0, size.height());
    light.setColorAt(0, QColor(235, 238, 240));
    light.setColorAt(0.5, QColor(176, 170, 160));
    light.setColorAt(1, QColor(40, 44, 48));
    // The gradient fills the whole image, so no pixel of the RGB32 image is left unset; for
    // 640x220 the light patch starts at x 426 and the dark one at y 146.
    painter.fillRect(image.rect(), light);
    painter.fillRect(QRect(size.width() * 2 / 3, 0, size.width() / 3, size.height()), QColor(250, 250, 250));
    painter.fillRect(QRect(0, size.height() * 2 / 3, size.width() / 3, size.height() / 3), QColor(12, 12, 12));
    return image;
}

// The viewer's buttons and hints on a photograph, as a browser shows them (normal, then hover).
QImage viewer_on_photograph() {
    QImage image = photograph(QSize(640, 220));
    QPainter painter(&image);
    const char* names[] = {"minus", "plus", "play", "pause", "left", "right", "up", "down", "fullscreen", "smaller"};
    for (int row = 0; row < 4; ++row)
        for (std::size_t i = 0; i < std::size(names); ++i) {
            // Row parity picks the suffix, so rows 0 and 2 are normal and rows 1 and 3 hover; rows
            // 2 and 3 lie lower, where the gradient darkens.
            const QString path = QString(":/images/%1%2.png").arg(names[i]).arg(row % 2 ? "_over" : "");
            painter.drawImage(QPoint(12 + int(i) * 34, 12 + row * 52), QImage(path));
        }
    // Each hint is drawn once near the top and once lower down, so it is seen on the light part
    // and on the darker part of the picture.
    painter.drawImage(QPoint(400, 20), QImage(":/images/drag_to_spin.png"));
    painter.drawImage(QPoint(400, 150), QImage(":/images/drag_to_spin.png"));
    painter.drawImage(QPoint(540, 20), QImage(":/images/x.png"));
    painter.drawImage(QPoint(540, 170), QImage(":/images/x.png"));
    painter.drawImage(QPoint(590, 20), QImage(":/images/default_hotspot_icon.png"));
    painter.drawImage(QPoint(590, 100), QImage(":/images/default_hotspot_icon.png"));
    painter.drawImage(QPoint(590, 175), QImage(":/images/default_hotspot_icon.png"));
    return image;
}

// The empty preview of the smallest window and of the window's first size.
QImage empty_previews() {
    const QImage hint(":/images/background_drop.png");
    // Two previews side by side with a 16-pixel gap, 350x208 and 650x525; the image is as tall as
    // the larger one.
    QImage image(350 + 16 + 650, 525, QImage::Format_RGB32);
    image.fill(sheet_colour);
    QPainter painter(&image);
    for (const QRect& preview : {QRect(0, 0, 350, 208), QRect(366, 0, 650, 525)}) {
        painter.fillRect(preview, Qt::black);
        // The hint is centred with integer halves: half the preview's size minus half the hint's.
        painter.drawImage(preview.topLeft() + QPoint(preview.width() / 2 - hint.width() / 2,
                                                     preview.height() / 2 - hint.height() / 2),
                          hint);
    }
    return image;
}

void window_icons(page_writer& page, QPainter& painter) {
    const QImage icon(":/images/window_icon.png");
    for (const int size : {256, 64, 48, 32, 16}) {
        const QPoint at = page.item({size, size}, QString("%1 px").arg(size));
        // Every size is scaled from the one source image; KeepAspectRatio leaves part of the
        // square cell empty if the source is not square.
        painter.drawImage(QRect(at, QSize(size, size)), icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <sheet.png>\n", argv[0]);
        // Exit code 2 means wrong arguments, 1 a failed write.
        return 2;
    }
    // Never destroyed: destroying it on the offscreen platform leaves objects the leak checker reports.
    new QApplication(argc, argv);
    // The resources must be registered before any ":/" path is loaded, and the fonts added before
    // setFont, so that "FreeSans" names the bundled files.
    qv::init_toolkit_resources();
    init_app_resources();
    for (const char* font : {":/images/FreeSans.ttf", ":/images/FreeSansBold.ttf"})
        QFontDatabase::addApplicationFont(font);
    QApplication::setFont(QFont("FreeSans", 9));

    constexpr int width = 1400;
    // Taller than the layout needs; the sheet is cropped to what was drawn before it is saved.
    QImage sheet(width, 4000, QImage::Format_RGB32);
    sheet.fill(sheet_colour);
    int bottom = 0;
    {
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        page_writer page(painter, width);
        catalogue(page, painter);

        page.heading("Header bar (900 wide: the band repeats at 800), and its left part enlarged");
        const QImage header = header_bar();
        painter.drawImage(page.item(header.size(), "as laid out"), header);
        // next_row puts the enlarged copy on a row of its own under the header.
        page.next_row();
        // The left 560 pixels of the header, doubled to 1120x84.
        draw_enlarged(painter, page.item(QSize(560, 42) * 2, "x2"), header.copy(0, 0, 560, 42), 2);

        page.heading("Option panel: grid group and \"Show Buttons:\" group, and enlarged");
        const QImage group = show_buttons_group();
        painter.drawImage(page.item(group.size(), "as laid out (up/down unchecked)"), group);
        // The region at (10, 110) holds the "Show Buttons:" heading, whose baseline is at 115, and
        // the check boxes at y 154..171.
        draw_enlarged(painter, page.item(QSize(310, 100) * 3, "x3"), group.copy(10, 110, 310, 100), 3);

        page.heading("Small buttons (hotspot editor, bundle group, settings dialog, row arrows), and enlarged");
        const QImage buttons = small_buttons();
        painter.drawImage(page.item(buttons.size(), "as laid out"), buttons);
        draw_enlarged(painter, page.item(buttons.size() * 4, "x4"), buttons, 4);

        page.heading("Exported viewer: buttons (rows: normal, hover), drag hint, close button, default hotspot icon");
        const QImage viewer = viewer_on_photograph();
        painter.drawImage(page.item(viewer.size(), "on a photograph"), viewer);
        // The top-left 136x104 takes the first four columns (x 12, 46, 80, 114) of rows 0 and 1,
        // one normal and one hover.
        draw_enlarged(painter, page.item(QSize(136, 104) * 3, "x3"), viewer.copy(0, 0, 136, 104), 3);

        page.heading("Empty preview: the smallest window and the first size");
        const QImage previews = empty_previews();
        painter.drawImage(page.item(previews.size(), "drop hint on the black preview panel"), previews);

        page.heading("Window icon");
        window_icons(page, painter);
        // A 16-pixel margin under the last row; main caps the crop at the sheet's 4000 rows, so a
        // taller layout is cut off.
        bottom = page.bottom() + 16;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // save picks the file format from the suffix of the given path.
    if (!sheet.copy(0, 0, width, std::min(bottom, sheet.height())).save(path)) {
        std::fprintf(stderr, "rotavue_app_resources_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("application resources sheet: %s\n", qPrintable(path));
    return 0;
}
