/*
 * Tests the qv button family: group rules for toggle buttons, the frame drawn while checked, the
 * flash and signals on release, the images of the toggle switch, the face of the HTML button and
 * custom painting. The toggle_group fixture gives three grouped buttons on a shown parent, so
 * QTest clicks reach them. Both the checked frame and the flash border are checked against
 * frame_colour. The toggle switch updates its style sheet on a click right away, but after
 * setChecked from code only at the next paint, so those tests call grab() before checking.
 */
#include "widget_test_support.h"

#include <qv/widgets/button.h>
#include <qv/widgets/button_custom.h>
#include <qv/widgets/button_html.h>
#include <qv/widgets/button_toggle.h>
#include <qv/widgets/button_toggle_switch.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using widget_test::near;
using widget_test::render;

// The same grey, rgb(222,222,222), appears as the flash border in the style sheet of a text
// button.
const QColor frame_colour(222, 222, 222);

// Three toggle buttons sharing one group, on a shown parent.
struct toggle_group {
    // The buttons are children of parent, so destroying the fixture deletes them. Buttons 1 and 2
    // join button 0's group, which then has 3 members.
    toggle_group() {
        for (auto*& b : buttons) {
            b = new qv::button_toggle(&parent, false, QRect());
            b->resize(30, 20);
        }
        buttons[1]->join_group(*buttons[0]);
        buttons[2]->join_group(*buttons[0]);
        parent.show();
    }
    // Returns one character per button, 'x' for checked and '.' for unchecked: "x.." means only
    // the first is checked.
    std::string checked() const {
        std::string s;
        for (auto* b : buttons)
            s += b->isChecked() ? 'x' : '.';
        return s;
    }
    QWidget parent;
    qv::button_toggle* buttons[3];
};

TEST(button_toggle, clicks_keep_at_most_one_checked) {
    toggle_group g;
    EXPECT_EQ(g.buttons[0]->group->size(), 3u);
    g.buttons[0]->setChecked(true);
    EXPECT_EQ(g.checked(), "x..");
    QTest::mouseClick(g.buttons[1], Qt::LeftButton);
    EXPECT_EQ(g.checked(), ".x.");
    QTest::mouseClick(g.buttons[1], Qt::LeftButton);
    EXPECT_EQ(g.checked(), "...") << "without keep_one_checked the click unchecks";

    // keep_one_checked is set on button 2 alone. Clicking it twice leaves it checked, and a click
    // on button 0 still moves the check away from it.
    g.buttons[2]->keep_one_checked = true;
    QTest::mouseClick(g.buttons[2], Qt::LeftButton);
    QTest::mouseClick(g.buttons[2], Qt::LeftButton);
    EXPECT_EQ(g.checked(), "..x") << "the last checked button stays checked";
    QTest::mouseClick(g.buttons[0], Qt::LeftButton);
    EXPECT_EQ(g.checked(), "x..");
}

// With every member keeping one checked, setChecked(false) on the only checked member is refused.
// setChecked(true) on another member unchecks the rest and moves the highlight with the check.
TEST(button_toggle, set_checked_follows_the_group_rules) {
    toggle_group g;
    for (auto* b : g.buttons)
        b->keep_one_checked = true;
    g.buttons[0]->setChecked(true);
    g.buttons[0]->setChecked(false);
    EXPECT_EQ(g.checked(), "x..") << "the only checked member stays checked";
    g.buttons[2]->setChecked(true);
    EXPECT_EQ(g.checked(), "..x");
    EXPECT_TRUE(g.buttons[2]->highlight);
    EXPECT_FALSE(g.buttons[0]->highlight);
}

TEST(button_toggle, a_destroyed_member_leaves_its_group) {
    toggle_group g;
    g.buttons[0]->setChecked(true);
    // Deleting a member shrinks the group from 3 to 2. The later setChecked walks the group, so
    // this checks that the deleted button is no longer in it.
    delete g.buttons[1];
    EXPECT_EQ(g.buttons[0]->group->size(), 2u);
    g.buttons[2]->setChecked(true);  // unchecks the others: must not reach the deleted one
    EXPECT_TRUE(!g.buttons[0]->isChecked() && g.buttons[2]->isChecked());
}

TEST(button_toggle, frame_while_checked) {
    qv::button_toggle button(nullptr, false, QRect());
    button.resize(40, 24);
    EXPECT_TRUE(button.isCheckable());
    // An unchecked button carries a transparent 2px border.
    EXPECT_TRUE(button.styleSheet().startsWith("QPushButton{border:2px solid rgba(0,0,0,0%);margin:0px 0px 0px 0px;}"));
    const QColor unchecked_edge = render(button).pixelColor(1, 12);
    button.setChecked(true);
    const QImage checked = render(button);
    // For a 40x24 button, the checked frame rectangle runs from (1,1) to (40,24), and the left and
    // top edge pixels take frame_colour.
    EXPECT_EQ(button.highlight_rect, QRect(QPoint(1, 1), QPoint(40, 24)));
    EXPECT_TRUE(near(checked.pixelColor(1, 12), frame_colour, 3)) << "left edge";
    EXPECT_TRUE(near(checked.pixelColor(20, 1), frame_colour, 3)) << "top edge";
    EXPECT_FALSE(near(unchecked_edge, frame_colour, 3)) << qPrintable(unchecked_edge.name());

    // Built with true and a rectangle, the button gets an empty sheet and starts without
    // highlight.
    qv::button_toggle kept(nullptr, true, QRect(5, 5, 10, 10));
    EXPECT_TRUE(kept.styleSheet().isEmpty());
    EXPECT_FALSE(kept.highlight);
}

// Counts the press handling, which a double click runs once more.
class counting_toggle : public qv::button_toggle {
public:
    using qv::button_toggle::button_toggle;
    // Counts the calls of mousePressEvent.
    int presses = 0;

protected:
    // Counts the call, then forwards it, so the button behaves as before.
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        qv::button_toggle::mousePressEvent(event);
    }
};

TEST(button_toggle, double_click_is_one_more_press) {
    QWidget parent;
    auto* button = new counting_toggle(&parent, false, QRect());
    button->resize(30, 20);
    parent.show();
    // Raw events give exact control of each type. A release reports NoButton as held, because the
    // left button is no longer down.
    const auto send = [button](QEvent::Type type) {
        QMouseEvent event(type, QPointF(5, 5), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    EXPECT_TRUE(button->isChecked());
    // Qt's default double-click handling calls mousePressEvent, so the pair toggles the button
    // back and presses reaches 2.
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    EXPECT_FALSE(button->isChecked()) << "the double click toggles as a click does";
    EXPECT_EQ(button->presses, 2);
}

TEST(button_toggle_switch, shows_the_image_of_its_state) {
    QWidget parent;
    auto* arrow = new qv::button_toggle_switch(":/gui/fold_open.png", ":/gui/fold_closed.png", &parent);
    arrow->resize(15, 15);
    parent.show();
    // True when the switch's style sheet names the given image as url(...).
    const auto shows = [arrow](const char* path) { return arrow->styleSheet().contains(QString("url(") + path + ")"); };
    EXPECT_FALSE(arrow->highlight_follows_checked);
    EXPECT_TRUE(shows(":/gui/fold_open.png"));
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_TRUE(arrow->isChecked());
    EXPECT_TRUE(shows(":/gui/fold_closed.png"));
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_TRUE(shows(":/gui/fold_open.png"));

    // Unlike a click, setChecked leaves the old image in the sheet. grab() forces the paint that
    // updates it.
    arrow->setChecked(true);
    EXPECT_TRUE(shows(":/gui/fold_open.png")) << "a change from code shows at the next paint";
    arrow->grab();
    EXPECT_TRUE(shows(":/gui/fold_closed.png"));
    EXPECT_FALSE(arrow->highlight);
}

// With toggle_on_press, a press toggles and its release does not. A left press on a checked switch
// waits, and its release unchecks it. A right press toggles in either state.
TEST(button_toggle_switch, toggle_on_press) {
    QWidget parent;
    auto* arrow = new qv::button_toggle_switch(":/gui/fold_open.png", ":/gui/fold_closed.png", &parent);
    arrow->resize(15, 15);
    arrow->toggle_on_press = true;
    parent.show();
    QTest::mousePress(arrow, Qt::LeftButton);
    EXPECT_TRUE(arrow->isChecked()) << "toggled by the press";
    arrow->grab();
    EXPECT_TRUE(arrow->styleSheet().contains(":/gui/fold_closed.png")) << "shown at the next paint";
    QTest::mouseRelease(arrow, Qt::LeftButton);
    EXPECT_TRUE(arrow->isChecked()) << "the release does not toggle it back";
    QTest::mousePress(arrow, Qt::LeftButton);
    EXPECT_TRUE(arrow->isChecked()) << "a left press on a checked switch does nothing more";
    QTest::mouseRelease(arrow, Qt::LeftButton);
    EXPECT_FALSE(arrow->isChecked()) << "its click unchecks it";
    QTest::mousePress(arrow, Qt::RightButton);
    EXPECT_TRUE(arrow->isChecked()) << "any other press toggles";
    QTest::mouseRelease(arrow, Qt::RightButton);
    QTest::mousePress(arrow, Qt::RightButton);
    EXPECT_FALSE(arrow->isChecked());
}

// A text button flashes through its style sheet. A button given a rectangle keeps its sheet and
// paints a frame instead. In both cases a left click emits clicked(false), released and
// toggled(false) in that order, and the flash clears within 2000 ms.
TEST(button, release_flashes_and_signals) {
    struct flash_case {
        const char* name;
        std::function<qv::button*(QWidget*)> make;
        bool frame_painted;  // else the style sheet flashes
    };
    const std::vector<flash_case> cases = {
        {"from text", [](QWidget* p) { return new qv::button("Go", p); }, false},
        {"with a rectangle", [](QWidget* p) { return new qv::button(p, QRect(0, 0, 30, 20)); }, true},
    };
    for (const auto& c : cases) {
        QWidget parent;
        qv::button* const b = c.make(&parent);
        b->resize(40, 30);
        parent.show();
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        const QString rest = b->styleSheet();
        EXPECT_EQ(rest, "border:none;margin:2px 2px 2px 2px;") << c.name;

        std::vector<std::string> signals_seen;
        QObject::connect(b, &QAbstractButton::clicked, [&](bool checked) { signals_seen.push_back(checked ? "clicked(true)" : "clicked(false)"); });
        QObject::connect(b, &QAbstractButton::released, [&] { signals_seen.push_back("released"); });
        QObject::connect(b, &QAbstractButton::toggled, [&](bool on) { signals_seen.push_back(on ? "toggled(true)" : "toggled(false)"); });
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(signals_seen, (std::vector<std::string>{"clicked(false)", "released", "toggled(false)"})) << c.name;
        EXPECT_FALSE(b->isDown()) << c.name;
        EXPECT_TRUE(b->highlight);
        if (c.frame_painted) {
            EXPECT_EQ(b->highlight_rect, QRect(QPoint(4, 4), QPoint(30, 20)));
            EXPECT_EQ(b->styleSheet(), rest);
            EXPECT_TRUE(near(render(*b).pixelColor(4, 10), frame_colour, 20)) << c.name;
        } else {
            EXPECT_EQ(b->styleSheet(), "border:2px solid rgb(222,222,222);margin:0px 0px 0px 0px;") << c.name;
        }
        EXPECT_TRUE(widget_test::wait_until([b] { return !b->highlight; }, 2000)) << c.name;
        EXPECT_EQ(b->styleSheet(), rest) << c.name;

        signals_seen.clear();
        // A release on its own, with the right button, emits all three signals again.
        QTest::mouseRelease(b, Qt::RightButton);  // every release, any button
        EXPECT_EQ(signals_seen.size(), 3u) << c.name;
    }
}

TEST(button_html, face_is_the_rendered_document) {
    const QString html = "<b>Bold</b> and <i>plain</i>";
    qv::button_html button(html);
    QTextDocument document;
    document.setHtml(html);
    EXPECT_TRUE(button.text().isEmpty());
    // The icon size is the size of a QTextDocument holding the same HTML, truncated to whole
    // pixels. The button's text stays empty.
    EXPECT_EQ(button.iconSize(), QSize(int(document.size().width()), int(document.size().height())));
    const QImage face = button.icon().pixmap(button.iconSize()).toImage();
    EXPECT_EQ(face.pixelColor(0, 0).alpha(), 0) << "transparent background";
    bool has_ink = false;
    // Looks for at least one pixel more than 200 opaque, showing that the document was drawn onto
    // the transparent face.
    for (int y = 0; y < face.height() && !has_ink; ++y)
        for (int x = 0; x < face.width() && !has_ink; ++x)
            has_ink = face.pixelColor(x, y).alpha() > 200;
    EXPECT_TRUE(has_ink);
    EXPECT_FALSE(button.highlight_rect.isValid()) << "the flash comes from the style sheet";
}

TEST(button_custom, paints_only_what_its_function_draws) {
    QWidget parent;
    parent.resize(60, 40);
    // The parent fills its background with a known colour, so any pixel the button draws shows up
    // as a difference, with tolerance 0.
    parent.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(10, 60, 110));
    parent.setPalette(palette);
    auto* button = new qv::button_custom(&parent);
    button->setText("never shown");
    button->setGeometry(10, 10, 40, 20);
    const QImage blank = render(parent);
    // Without paint_function, every probed pixel across the button's 40-pixel width keeps the
    // background, so the set text is not painted.
    for (int x = 10; x < 50; x += 3)
        EXPECT_TRUE(near(blank.pixelColor(x, 20), QColor(10, 60, 110), 0)) << x;

    // The function paints in button coordinates: its 5x5 square at (0,0) lands at (10,10) in the
    // parent, so (12,12) is red and (30,20) stays background.
    button->paint_function = [](QPainter& p) { p.fillRect(QRect(0, 0, 5, 5), QColor(250, 0, 0)); };
    const QImage painted = render(parent);
    EXPECT_TRUE(near(painted.pixelColor(12, 12), QColor(250, 0, 0), 0));
    EXPECT_TRUE(near(painted.pixelColor(30, 20), QColor(10, 60, 110), 0));
}

}  // namespace
