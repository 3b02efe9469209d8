/*
 * A push button whose look is a style sheet rebuilt by update_stylesheet after every setter, with
 * an optional recoloured icon drawn over it. The templates' %1 names the type's border images, %2
 * is the text alignment, and %3 takes padding and text colour. An img_highlighter loads one icon
 * and derives normal, highlight and disabled copies from it. Its get_custom_paint_ex gives a
 * closure that picks the copy by the button's state. The set_*_icon methods store such closures in
 * icon_painter, which paintEvent runs after the base painting and before paint_hook. The mouse
 * handlers add momentary checking and unchecking inside exclusive groups.
 */
#include <qv/widgets/button_dark.h>

#include <qv/widgets/screen_image.h>
#include <qv/widgets/toolkit_resources.h>
#include <qv/widgets/tooltip_style.h>
#include <stk/assert.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDebug>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// %1, %2 and %3 are left for update_stylesheet to fill; the tooltip sheet is appended to every
// button's sheet.
const QString base_template =
    QStringLiteral("QPushButton{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_normal.png) 3 "
                   "stretch;text-align:%2; %3}QPushButton::hover{color:#f0f0f0;}") +
    QLatin1String(tooltip_style_sheet);
const QString default_disabled_rule = QStringLiteral("QPushButton::disabled{color:rgba(129,136,133,50%);}");
// The custom text colour at half opacity, for the disabled state.
const QString coloured_disabled_template = QStringLiteral("QPushButton::disabled{color:rgba(%1,%2,%3,50%);}");
const QString checked_rule_template = QStringLiteral(
    "QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_pressed.png) 3 "
    "stretch;}");
const QString pressed_rule_template = QStringLiteral(
    "QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_pressed.png) 3 "
    "stretch;}");
// %1 appears twice, and arg fills both, so padding is equal on the left and right.
const QString padding_template = QStringLiteral("padding-left: %1px; padding-right: %1px;");

QString number(unsigned value) { return QString::number(value); }

// Used after a shift that can take a channel from -255 to 510.
unsigned char clamp_channel(int value) { return static_cast<unsigned char>(std::clamp(value, 0, 255)); }

// Calls `visit` with every pixel of a 32-bit image as its four bytes blue, green, red, alpha.
template <typename Visit>
void for_each_pixel(QImage& image, Visit&& visit) {
    for (int y = 0; y < image.height(); ++y) {
        unsigned char* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4)
            visit(p);
    }
}

// Alpha is left untouched, so the icon keeps its shape and smooth edges and takes only the new
// colour.
void set_rgb(unsigned char* bgra, pixel_argb colour) {
    bgra[0] = static_cast<unsigned char>(argb_blue(colour));
    bgra[1] = static_cast<unsigned char>(argb_green(colour));
    bgra[2] = static_cast<unsigned char>(argb_red(colour));
}

// The pixel of `image` closest to `colour` (sum of channel distances), first in memory order on
// ties; black for an empty image.
pixel_argb closest_pixel(const QImage& image, pixel_argb colour) {
    const int R = static_cast<int>(argb_red(colour)), G = static_cast<int>(argb_green(colour)),
              B = static_cast<int>(argb_blue(colour));
    // 765 is three times 255, the largest possible sum of the three channel distances.
    int best = 765;
    pixel_argb key = make_argb(255, 0, 0, 0);
    // Both loops stop at an exact match (distance 0), since no later pixel can beat it.
    for (int y = 0; y < image.height() && best > 0; ++y) {
        const unsigned char* p = image.constScanLine(y);
        for (int x = 0; x < image.width() && best > 0; ++x, p += 4) {
            const int distance = std::abs(p[2] - R) + std::abs(p[1] - G) + std::abs(p[0] - B);
            if (distance < best) {
                best = distance;
                key = make_argb(255, p[2], p[1], p[0]);
            }
        }
    }
    return key;
}

}  // namespace

// --- img_highlighter ---

void button_dark::img_highlighter::update() {
    // With no path the three images are left as they were.
    if (path.isEmpty())
        return;
    // Recolouring works on 4-byte pixels: every icon becomes non-premultiplied 32-bit ARGB. On a
    // screen at 200% the icon's "@2x" twin is read, and drawn at the icon's own size.
    const QImage loaded = load_screen_image(path).convertToFormat(QImage::Format_ARGB32);
    // Three separate copies are needed because create_images recolours each one in place.
    normal = std::make_unique<QImage>(loaded);
    highlight = std::make_unique<QImage>(loaded);
    disabled = std::make_unique<QImage>(loaded);
    create_images(*normal, *highlight, *disabled);
    // The width is in logical pixels, the size the icon is drawn at; adjust_width_to_icon uses it.
    width = logical_size(*normal).width();
}

void button_dark::img_highlighter::create_images(QImage& normal_image, QImage& highlight_image,
                                                 QImage& disabled_image) const {
    // 255 becomes 127 and 200 becomes 100, so the disabled icon is drawn at about half opacity.
    const auto halve_alpha = [](unsigned char* p) { p[3] = static_cast<unsigned char>(p[3] >> 1); };
    // A single-colour icon takes color, or highlight_color, in every pixel; the disabled copy
    // takes color at half alpha.
    if (!multicolor) {
        for_each_pixel(normal_image, [this](unsigned char* p) { set_rgb(p, color); });
        for_each_pixel(highlight_image, [this](unsigned char* p) { set_rgb(p, highlight_color); });
        for_each_pixel(disabled_image, [this, &halve_alpha](unsigned char* p) {
            set_rgb(p, color);
            halve_alpha(p);
        });
        return;
    }
    // The icon pixel nearest to color is the key, and highlighting moves every pixel by key to
    // highlight_color. With key (100,100,100) and highlight (150,120,90), red gains 50, green 20
    // and blue loses 10, so (230,100,5) becomes (255,120,0).
    const pixel_argb key = closest_pixel(normal_image, color);
    const int shift[3] = {static_cast<int>(argb_blue(highlight_color)) - static_cast<int>(argb_blue(key)),
                          static_cast<int>(argb_green(highlight_color)) - static_cast<int>(argb_green(key)),
                          static_cast<int>(argb_red(highlight_color)) - static_cast<int>(argb_red(key))};
    for_each_pixel(highlight_image, [&shift](unsigned char* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = clamp_channel(p[c] + shift[c]);
    });
    // A multicolour icon keeps its own colours when disabled, at half alpha.
    for_each_pixel(disabled_image, halve_alpha);
}

button_dark::img_highlighter::painter_function button_dark::img_highlighter::get_custom_paint_ex(int x,
                                                                                                 int y) const {
    // The closure keeps a pointer to this img_highlighter and reads its images at each paint, so
    // an icon reloaded into the same member later is drawn without a new closure.
    return [this, x, y](QPainter& painter, QPushButton* button) {
        auto* const bd = qobject_cast<button_dark*>(button);
        STK_ASSERT(bd);
        if (normal && !normal->isNull()) {
            const QSize size = logical_size(*normal);
            // -1 centres the icon: a 40-pixel button and a 24-pixel icon give 8.
            const int left = x == -1 ? (bd->width() - size.width()) / 2 : x;
            const int top = y == -1 ? (bd->height() - size.height()) / 2 : y;
            const bool checked_look = bd->highlight_when_checked && bd->isCheckable() && bd->isChecked();
            const QImage* image = normal.get();
            // Disabled wins over hovering and over the checked look.
            if (!bd->isEnabled())
                image = disabled.get();
            else if (bd->underMouse() || checked_look)
                image = highlight.get();
            painter.drawImage(QPoint(left, top), *image);
        }
        // The frame is drawn even when no icon image is loaded.
        if (bd->frame_when_checked && bd->isCheckable() && bd->isChecked()) {
            painter.setPen(QPen(QColor(129, 136, 133), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(0, 0), QPoint(bd->width() - 1, bd->height() - 1)));
        }
    };
}

// --- button_dark ---

button_dark::button_dark(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // The resources are registered before set_type builds a sheet that names the :/gui/button
    // images.
    init_toolkit_resources();
    set_type(default_type);
    setFocusPolicy(Qt::NoFocus);
}

button_dark::button_dark(QWidget* parent) : button_dark(QString(), parent) {}

button_dark::~button_dark() = default;

void button_dark::set_type(const QString& new_type) {
    type = new_type;
    update_stylesheet();
}

void button_dark::set_text_align(const QString& new_alignment) {
    alignment = new_alignment;
    update_stylesheet();
}

void button_dark::set_style(bool frame_checked, bool checked_bg, bool highlight_checked, bool pressed_bg) {
    frame_when_checked = frame_checked;
    checked_background = checked_bg;
    highlight_when_checked = highlight_checked;
    pressed_background = pressed_bg;
    update_stylesheet();
}

void button_dark::set_extra_padding(int pixels) {
    extra_padding = pixels;
    update_stylesheet();
}

void button_dark::set_text_color(pixel_argb color) {
    text_color = color;
    custom_text_color = true;
    update_stylesheet();
}

void button_dark::reset_text_color() {
    custom_text_color = false;
    update_stylesheet();
}

// The sheet is rebuilt whole from the fields, so setters can be called in any order and the last
// values win.
void button_dark::update_stylesheet() {
    QString sheet = base_template;
    if (checked_background)
        sheet += checked_rule_template;
    if (pressed_background)
        sheet += pressed_rule_template;
    // %1 and %2 are filled only after the checked and pressed rules are appended, so their border
    // images also take the type.
    sheet.replace(QLatin1String("%1"), type);
    sheet.replace(QLatin1String("%2"), alignment);

    QString extra;
    if (extra_padding != 0)
        extra = padding_template.arg(extra_padding);
    // Without a custom colour the disabled text uses the fixed grey. With one, for example
    // (200,100,50,255), %3 gets "color:rgba(200,100,50,255);" and the disabled rule uses
    // rgba(200,100,50,50%).
    if (!custom_text_color) {
        sheet += default_disabled_rule;
    } else {
        extra += QStringLiteral("color:rgba(%1,%2,%3,%4);")
                     .arg(number(argb_red(text_color)), number(argb_green(text_color)), number(argb_blue(text_color)),
                          number(argb_alpha(text_color)));
        sheet += coloured_disabled_template.arg(number(argb_red(text_color)), number(argb_green(text_color)),
                                                number(argb_blue(text_color)));
    }
    // %3 is filled last; the coloured disabled rule already had its markers filled by arg, so this
    // replace does not touch it.
    sheet.replace(QLatin1String("%3"), extra);
    setStyleSheet(sheet);
}

// The colours are set before the path, so the update after the new path recolours with them. A
// missing file is only logged, and the path is kept either way.
void button_dark::load_icon(img_highlighter& icon, const QString& path, pixel_argb highlight_color,
                            pixel_argb color) {
    icon.color = color;
    icon.highlight_color = highlight_color;
    icon.update();
    if (!QFile::exists(path))
        qDebug() << "Can't open icon" << path;
    icon.path = path;
    icon.update();
}

void button_dark::set_icon(const QString& path, int x, int y, pixel_argb highlight_color, pixel_argb color) {
    load_icon(normal_icon, path, highlight_color, color);
    // This replaces any checked or pressed closure an earlier call stored.
    icon_painter = normal_icon.get_custom_paint_ex(x, y);
}

void button_dark::set_checked_icon(const QString& path, int x, int y, pixel_argb highlight_color,
                                   pixel_argb color) {
    load_icon(checked_icon, path, highlight_color, color);
    checked_background = false;
    // Each closure is a copy taken now; the unchecked look is normal_icon's, as set_icon last
    // loaded it.
    icon_painter = [checked = checked_icon.get_custom_paint_ex(x, y), unchecked = normal_icon.get_custom_paint_ex(x, y)](
                       QPainter& painter, QPushButton* button) {
        (button->isChecked() ? checked : unchecked)(painter, button);
    };
}

void button_dark::set_pressed_icon(const QString& path, int x, int y, pixel_argb highlight_color,
                                   pixel_argb color) {
    load_icon(pressed_icon, path, highlight_color, color);
    // The look follows isDown, so the pressed icon shows only while the button is held.
    icon_painter = [pressed = pressed_icon.get_custom_paint_ex(x, y), released = normal_icon.get_custom_paint_ex(x, y)](
                       QPainter& painter, QPushButton* button) {
        (button->isDown() ? pressed : released)(painter, button);
    };
}

void button_dark::set_multicolor_icon(const QString& path, int x, int y, pixel_argb highlight_color,
                                      pixel_argb color) {
    // The flag stays set on this member for later loads into it as well.
    normal_icon.multicolor = true;
    normal_icon.update();
    set_icon(path, x, y, highlight_color, color);
}

void button_dark::set_multicolor_checked_icon(const QString& path, int x, int y, pixel_argb highlight_color,
                                              pixel_argb color) {
    checked_icon.multicolor = true;
    checked_icon.update();
    set_checked_icon(path, x, y, highlight_color, color);
}

void button_dark::set_multicolor_pressed_icon(const QString& path, int x, int y, pixel_argb highlight_color,
                                              pixel_argb color) {
    pressed_icon.multicolor = true;
    pressed_icon.update();
    set_pressed_icon(path, x, y, highlight_color, color);
}

// For example, margins of 6 and 6 with a 24-pixel icon give a fixed width of 36.
void button_dark::adjust_width_to_icon(int a, int b) { setFixedWidth(a + b + normal_icon.width); }

// With momentary_check, a left press checks the button and a right press toggles it. The base
// press is skipped, so these presses do not go through QPushButton's own press handling.
void button_dark::mousePressEvent(QMouseEvent* event) {
    if (isCheckable() && momentary_check &&
        (event->button() == Qt::RightButton || event->button() == Qt::LeftButton)) {
        setChecked(event->button() == Qt::RightButton ? !isChecked() : true);
        return;
    }
    QPushButton::mousePressEvent(event);
}

void button_dark::mouseReleaseEvent(QMouseEvent* event) {
    QButtonGroup* const buttons = group();
    // An exclusive group will not let its checked button be unchecked. Exclusivity is lifted
    // around the base release and setChecked(false), then restored, which leaves the group with no
    // checked button.
    if (buttons != nullptr && buttons->exclusive() && uncheck_in_exclusive_group && buttons->checkedButton() == this &&
        isChecked()) {
        buttons->setExclusive(false);
        QPushButton::mouseReleaseEvent(event);
        setChecked(false);
        buttons->setExclusive(true);
        return;
    }
    // A left press is checked only while it is held; a right press's toggle stays after the
    // release.
    if (isCheckable() && isChecked() && momentary_check && event->button() == Qt::LeftButton)
        setChecked(false);
    QPushButton::mouseReleaseEvent(event);
}

void button_dark::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    // Antialiasing covers both the icon painter and paint_hook, which draw in that order over the
    // style-sheet face.
    painter.setRenderHint(QPainter::Antialiasing);
    if (icon_painter)
        icon_painter(painter, this);
    if (paint_hook)
        paint_hook(painter);
}

}  // namespace qv
