/*
 * Checks qv::button_dark in four groups. The first is the exact style sheet it builds from its
 * type, padding, text colour and checked and pressed rules. The second is how img_highlighter
 * recolours one icon into normal, highlight and disabled images. The third is which icon image and
 * frame are painted in each state, read back from rendered pixels of PNG icons that a fixture
 * writes to a temporary folder. The last covers a missing icon, the paint hook, the momentary
 * check and unchecking inside an exclusive group, driven by direct mouse events.
 */
#include "widget_test_support.h"

#include <qv/widgets/button_dark.h>

#include <QApplication>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>
#include <vector>

namespace {

using widget_test::near;
using widget_test::render;

// The icon grey equals the default text colour that the disabled rule halves, and the highlight
// equals the hover colour #f0f0f0.
constexpr qv::pixel_argb icon_colour = qv::make_argb(255, 129, 136, 133);
constexpr qv::pixel_argb highlight_colour = qv::make_argb(255, 240, 240, 240);

// Rebuilds the expected sheet in order: the base rule with the type's normal image and any extra
// text, then the hover and tooltip rules, then the optional checked and pressed rules, then the
// disabled rule. EXPECT_EQ compares whole strings, so any change to the button's text must be
// mirrored here character for character.
QString sheet(const QString& type, const QString& extra, bool checked_rule, bool pressed_rule,
              const QString& disabled) {
    QString s = "QPushButton{border-style:none;border-width:3px;border-image:url(:/gui/button/" + type +
                "_normal.png) 3 stretch;text-align:center; " + extra +
                "}QPushButton::hover{color:#f0f0f0;}QToolTip{border:1px solid "
                "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";
    if (checked_rule)
        s += "QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/" + type +
             "_pressed.png) 3 stretch;}";
    if (pressed_rule)
        s += "QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/" + type +
             "_pressed.png) 3 stretch;}";
    return s + disabled;
}

const QString default_disabled = "QPushButton::disabled{color:rgba(129,136,133,50%);}";

TEST(button_dark, style_sheet_table) {
    struct sheet_case {
        const char* name;
        std::function<void(qv::button_dark&)> change;
        QString expected;
    };
    const std::vector<sheet_case> cases = {
        {"defaults", [](auto&) {}, sheet("dark", "", true, true, default_disabled)},
        {"header type", [](auto& b) { b.set_type("header"); }, sheet("header", "", true, true, default_disabled)},
        {"extra padding", [](auto& b) { b.set_extra_padding(6); },
         sheet("dark", "padding-left: 6px; padding-right: 6px;", true, true, default_disabled)},
        {"padding back to 0",
         [](auto& b) {
             // Padding 0 leaves no padding text at all rather than writing 0px.
             b.set_extra_padding(6);
             b.set_extra_padding(0);
         },
         sheet("dark", "", true, true, default_disabled)},
        {"text colour", [](auto& b) { b.set_text_color(qv::make_argb(255, 10, 20, 30)); },
         sheet("dark", "color:rgba(10,20,30,255);", true, true, "QPushButton::disabled{color:rgba(10,20,30,50%);}")},
        {"text colour reset",
         [](auto& b) {
             // Reset removes the colour rule and brings back the default disabled colour.
             b.set_text_color(qv::make_argb(255, 10, 20, 30));
             b.reset_text_color();
         },
         sheet("dark", "", true, true, default_disabled)},
        {"padding and colour",
         [](auto& b) {
             // The padding text comes before the colour with no separator. The colour's alpha 128
             // is written as given, while the disabled rule uses 50%.
             b.set_extra_padding(2);
             b.set_text_color(qv::make_argb(128, 1, 2, 3));
         },
         sheet("dark", "padding-left: 2px; padding-right: 2px;color:rgba(1,2,3,128);", true, true,
               "QPushButton::disabled{color:rgba(1,2,3,50%);}")},
        {"no checked or pressed background", [](auto& b) { b.set_style(false, false, true, false); },
         sheet("dark", "", false, false, default_disabled)},
    };
    // Each case builds its own button, so changes never carry over between cases.
    for (const auto& c : cases) {
        qv::button_dark button("caption");
        c.change(button);
        EXPECT_EQ(button.styleSheet(), c.expected) << c.name;
    }
    qv::button_dark button;
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    // With no extra text, the alignment is followed by a space and the rule's closing brace.
    button.set_text_align("left");
    EXPECT_TRUE(button.styleSheet().contains("text-align:left; }"));
}

// A 2 x 2 icon in memory order: pixels with their own colours and alphas.
QImage small_icon() {
    // The alphas 200, 255, 0 and 17 let each test check that alpha is kept or halved, and pixel
    // (1, 0) is the one nearest the icon grey.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 10, 10, 200));
    image.setPixel(1, 0, qRgba(120, 120, 120, 255));
    image.setPixel(0, 1, qRgba(250, 5, 130, 0));
    image.setPixel(1, 1, qRgba(200, 200, 200, 17));
    return image;
}

TEST(button_dark_icon, single_colour_keeps_the_alpha_shape) {
    qv::button_dark::img_highlighter icon;
    icon.color = qv::make_argb(255, 129, 136, 133);
    icon.highlight_color = qv::make_argb(7, 240, 241, 242);  // the colours' own alpha is not used
    QImage normal = small_icon(), highlight = small_icon(), disabled = small_icon();
    icon.create_images(normal, highlight, disabled);
    const int alphas[4] = {200, 255, 0, 17};
    // i % 2 and i / 2 walk the pixels in memory order, (0,0), (1,0), (0,1), (1,1), in step with
    // alphas.
    for (int i = 0; i < 4; ++i) {
        const QPoint p(i % 2, i / 2);
        EXPECT_EQ(normal.pixel(p), qRgba(129, 136, 133, alphas[i])) << i;
        EXPECT_EQ(highlight.pixel(p), qRgba(240, 241, 242, alphas[i])) << i;
        // Disabled halves alpha with a shift, so 255 becomes 127 and 17 becomes 8.
        EXPECT_EQ(disabled.pixel(p), qRgba(129, 136, 133, alphas[i] >> 1)) << i;
    }
}

TEST(button_dark_icon, multicolour_shifts_the_highlight_by_the_key_pixel) {
    qv::button_dark::img_highlighter icon;
    icon.multicolor = true;
    icon.color = icon_colour;          // closest pixel: rgb(120,120,120)
    icon.highlight_color = highlight_colour;  // +120 on every channel
    QImage normal = small_icon(), highlight = small_icon(), disabled = small_icon();
    icon.create_images(normal, highlight, disabled);
    EXPECT_EQ(normal, small_icon()) << "the normal image keeps its colours";
    // 10 + 120 = 130 on each channel, and alpha 200 is untouched.
    EXPECT_EQ(highlight.pixel(0, 0), qRgba(130, 130, 130, 200));
    EXPECT_EQ(highlight.pixel(1, 0), qRgba(240, 240, 240, 255));
    // Red 250 + 120 clamps to 255, while 5 and 130 become 125 and 250.
    EXPECT_EQ(highlight.pixel(0, 1), qRgba(255, 125, 250, 0)) << "clamped at 255";
    EXPECT_EQ(highlight.pixel(1, 1), qRgba(255, 255, 255, 17));
    // Disabled keeps the pixel's own colour and halves its alpha, 255 to 127.
    EXPECT_EQ(disabled.pixel(1, 0), qRgba(120, 120, 120, 127));
    EXPECT_EQ(disabled.pixel(0, 1), qRgba(250, 5, 130, 0));

    // A darkening shift clamps at 0; ties keep the first pixel in memory order.
    QImage twins(2, 1, QImage::Format_ARGB32);
    twins.setPixel(0, 0, qRgba(100, 100, 100, 255));
    twins.setPixel(1, 0, qRgba(140, 140, 140, 255));  // both 30 away from rgb(120,120,120)
    icon.color = qv::make_argb(255, 120, 120, 120);
    icon.highlight_color = qv::make_argb(255, 0, 250, 100);
    QImage n = twins, h = twins, d = twins;
    icon.create_images(n, h, d);
    // The first pixel wins, so the offset is (0 - 100, 250 - 100, 100 - 100) = (-100, 150, 0) and
    // the key pixel becomes the highlight exactly.
    EXPECT_EQ(h.pixel(0, 0), qRgba(0, 250, 100, 255));
    // 140 - 100 = 40, 140 + 150 = 290 clamped to 255, and 140 + 0 = 140.
    EXPECT_EQ(h.pixel(1, 0), qRgba(40, 255, 140, 255));

    // Null images go through create_images without failing and stay null.
    QImage empty_n, empty_h, empty_d;
    icon.create_images(empty_n, empty_h, empty_d);
    EXPECT_TRUE(empty_h.isNull());
}

class button_dark_painting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QImage square(13, 13, QImage::Format_ARGB32);
        square.fill(qRgba(255, 0, 0, 255));  // any colour: only the alpha shape counts
        icon_path = widget_test::write_png(folder, "square.png", square);
        QImage dot(3, 3, QImage::Format_ARGB32);
        dot.fill(qRgba(0, 0, 255, 255));
        dot_path = widget_test::write_png(folder, "dot.png", dot);
    }

    // QTemporaryDir removes the folder, and the PNGs in it, when the fixture ends.
    QTemporaryDir folder;
    QString icon_path;
    QString dot_path;
};

// The leftmost and topmost pixel of `image` whose colour is near `colour`.
QPoint first_pixel(const QImage& image, const QColor& colour) {
    // Scans column by column, so the first hit is in the leftmost matching column and is the top
    // one within it. Returns (-1, -1) when no pixel is within 3 of the colour.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (near(image.pixelColor(x, y), colour, 3))
                return {x, y};
    return {-1, -1};
}

TEST_F(button_dark_painting, centred_icon_and_the_image_for_each_state) {
    qv::button_dark button;
    button.resize(100, 30);
    // -1 for both coordinates centres the icon, as the expected position shows.
    button.set_icon(icon_path, -1, -1, highlight_colour, icon_colour);
    EXPECT_EQ(button.normal_icon.width, 13);
    const QColor grey(129, 136, 133), light(240, 240, 240);
    EXPECT_EQ(first_pixel(render(button), grey), QPoint(43, 8)) << "(100 - 13) / 2 = 43, (30 - 13) / 2 = 8";

    button.setAttribute(Qt::WA_UnderMouse, true);
    // (49, 14) lies inside the icon, which spans x 43 to 55 and y 8 to 20.
    EXPECT_TRUE(near(render(button).pixelColor(49, 14), light, 3)) << "under the mouse";
    button.setAttribute(Qt::WA_UnderMouse, false);

    button.setCheckable(true);
    button.setChecked(true);
    EXPECT_TRUE(near(render(button).pixelColor(49, 14), light, 3)) << "checked, highlight when checked";
    button.set_style(false, true, false, true);
    EXPECT_TRUE(near(render(button).pixelColor(49, 14), grey, 3)) << "checked, no highlight when checked";

    button.setEnabled(false);
    const QColor disabled = render(button).pixelColor(49, 14);
    // Half alpha blends the grey icon with the button face, so the pixel matches neither grey nor
    // the highlight.
    EXPECT_FALSE(near(disabled, grey, 3)) << "half alpha over the face";
    EXPECT_FALSE(near(disabled, light, 30));
}

TEST_F(button_dark_painting, placed_icon_and_the_frame_when_checked) {
    qv::button_dark button;
    button.resize(60, 40);
    // Explicit coordinates put the icon's top-left corner at (5, 7) instead of centring it.
    button.set_icon(dot_path, 5, 7, highlight_colour, icon_colour);
    const QColor grey(129, 136, 133);
    EXPECT_EQ(first_pixel(render(button), grey), QPoint(5, 7));

    button.setCheckable(true);
    button.setChecked(true);
    // In this style a checked button gets a frame in the icon colour. (0, 20) and (30, 0) lie on
    // its left and top edges, and (6, 8) is inside the dot.
    button.set_style(true, false, false, false);
    const QImage framed = render(button);
    EXPECT_TRUE(near(framed.pixelColor(0, 20), grey, 3)) << "the 2-pixel frame";
    EXPECT_TRUE(near(framed.pixelColor(30, 0), grey, 3));
    EXPECT_TRUE(near(framed.pixelColor(6, 8), grey, 3)) << "the normal icon image, not the highlight";
    button.setChecked(false);
    EXPECT_FALSE(near(render(button).pixelColor(0, 20), grey, 3));
}

TEST_F(button_dark_painting, checked_and_pressed_icons_replace_the_normal_one) {
    qv::button_dark button;
    button.resize(60, 40);
    button.setCheckable(true);
    button.set_icon(icon_path, 0, 0, highlight_colour, icon_colour);
    button.set_checked_icon(dot_path, 30, 20, highlight_colour, qv::make_argb(255, 200, 30, 30));
    // A checked icon turns checked_background off, but the sheet is only rebuilt by
    // update_stylesheet.
    EXPECT_FALSE(button.checked_background);
    EXPECT_TRUE(button.styleSheet().contains("QPushButton::checked")) << "the sheet changes at the next rebuild";
    button.update_stylesheet();
    EXPECT_FALSE(button.styleSheet().contains("QPushButton::checked"));

    const QColor grey(129, 136, 133);
    EXPECT_EQ(first_pixel(render(button), grey), QPoint(30, 20)) << "unchecked: the normal icon at the checked one's place";
    button.set_style(false, false, false, true);
    button.setChecked(true);
    EXPECT_EQ(first_pixel(render(button), QColor(200, 30, 30)), QPoint(30, 20));

    button.setChecked(false);
    button.set_pressed_icon(dot_path, 1, 2, highlight_colour, qv::make_argb(255, 30, 200, 30));
    button.setDown(true);
    EXPECT_EQ(first_pixel(render(button), QColor(30, 200, 30)), QPoint(1, 2));
    button.setDown(false);
    // After setDown(false) the normal grey icon sits at the pressed icon's place, just as it took
    // the checked icon's place before.
    EXPECT_EQ(first_pixel(render(button), grey), QPoint(1, 2));
}

TEST_F(button_dark_painting, multicolour_mode_stays_set) {
    qv::button_dark button;
    button.set_multicolor_icon(icon_path, -1, -1, highlight_colour, icon_colour);
    ASSERT_TRUE(button.normal_icon.normal);
    EXPECT_EQ(button.normal_icon.normal->pixel(0, 0), qRgba(255, 0, 0, 255)) << "own colours kept";
    // A later set_icon keeps multicolour mode, so the file's red survives.
    button.set_icon(icon_path, -1, -1, highlight_colour, icon_colour);
    EXPECT_EQ(button.normal_icon.normal->pixel(0, 0), qRgba(255, 0, 0, 255));
}

TEST(button_dark, missing_icon_is_reported_and_draws_nothing) {
    // Static because a lambda converted to QtMessageHandler cannot capture. It is cleared in case
    // the test runs more than once.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    qv::button_dark button;
    button.set_icon("/nonexistent/icon.png", -1, -1, highlight_colour, icon_colour);
    // The previous handler is restored before any assertion, so only set_icon's messages are
    // captured.
    qInstallMessageHandler(previous);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), "Can't open icon \"/nonexistent/icon.png\"");
    EXPECT_EQ(button.normal_icon.width, 0);
    // With an icon width of 0 the width is just 3 + 4 = 7, fixed as both minimum and maximum.
    button.adjust_width_to_icon(3, 4);
    EXPECT_EQ(button.minimumWidth(), 7);
    EXPECT_EQ(button.maximumWidth(), 7);
    button.resize(7, 20);
    render(button);  // paints without an image
}

TEST(button_dark, paint_hook_runs_after_the_face) {
    qv::button_dark button;
    button.resize(40, 20);
    // The hook gets the button's painter with antialiasing on, and its green square must show on
    // top of the face.
    button.paint_hook = [](QPainter& p) {
        EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));
        p.fillRect(QRect(10, 5, 4, 4), QColor(1, 250, 2));
    };
    EXPECT_TRUE(near(render(button).pixelColor(11, 6), QColor(1, 250, 2), 1));
}

void send_mouse(QWidget& target, QEvent::Type type, Qt::MouseButton button) {
    // A release reports no buttons held; any other type reports the given button as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(5, 5), button, held, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

TEST(button_dark, momentary_check) {
    qv::button_dark button;
    button.resize(40, 20);
    button.setCheckable(true);
    // A left press checks at once without marking the button down, and the release unchecks it.
    button.momentary_check = true;
    send_mouse(button, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked()) << "held down";
    EXPECT_FALSE(button.isDown());
    send_mouse(button, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_FALSE(button.isChecked()) << "released";

    send_mouse(button, QEvent::MouseButtonPress, Qt::RightButton);
    send_mouse(button, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_TRUE(button.isChecked()) << "a right click toggles and keeps";
    send_mouse(button, QEvent::MouseButtonPress, Qt::RightButton);
    send_mouse(button, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_FALSE(button.isChecked());
}

TEST(button_dark, uncheck_in_exclusive_group) {
    QWidget parent;
    auto* first = new qv::button_dark("1", &parent);
    auto* second = new qv::button_dark("2", &parent);
    QButtonGroup group;
    for (auto* b : {first, second}) {
        b->setCheckable(true);
        b->resize(40, 20);
        group.addButton(b);
    }
    parent.show();
    first->setChecked(true);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(first->isChecked()) << "without the flag the exclusive group keeps it";

    first->uncheck_in_exclusive_group = true;
    // With the flag, the click unchecks the button and leaves the group with no checked button.
    // The group stays exclusive, so a click on second checks it as usual.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(group.checkedButton(), nullptr);
    EXPECT_TRUE(group.exclusive());
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->isChecked());
}

}  // namespace
