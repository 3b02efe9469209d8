/*
 * Exercises qv::fader and its vertical sprite subclasses through set_value, QSlider::setValue,
 * synthetic mouse, wheel and key events, and offscreen painting. logged_fader replaces the fader's
 * hooks and records each call as a short token, so a test can compare the exact order of hook
 * calls and Qt's sliderReleased signal. Table-driven tests clear the log before each step but run
 * all steps on one fader, so each step starts from the slider position the previous step left.
 */
#include "widget_test_support.h"

#include <qv/widgets/fader_normal_vertical.h>
#include <qv/widgets/fader_normal_vertical_texts.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A fader that logs what its hooks report: "v50" for on_value_changed(50), and so on.
struct logged_fader {
    // The hooks capture this, so the spy must stay where it was built and outlive any event sent
    // to the fader; building it overwrites any hook set before, which is why a test sets
    // on_right_release only afterwards.
    explicit logged_fader(qv::fader& f) : target(f) {
        f.on_value_changed = [this](float v) { log.push_back("v" + number(v)); };
        f.on_left_release = [this](float v) { log.push_back("left" + number(v)); };
        f.on_press = [this](float v) { log.push_back("press" + number(v)); };
        f.on_release = [this](float v) { log.push_back("release" + number(v)); };
        // Connected after the hooks, so the log shows where Qt's own release signal falls relative
        // to them.
        QObject::connect(&f, &QSlider::sliderReleased, [this] { log.push_back("sliderReleased"); });
    }
    // QString::number uses six significant digits with no trailing zeros, so 100.0f gives "100"
    // and 50.7f, widened to double, still gives "50.7".
    static std::string number(float v) { return QString::number(double(v)).toStdString(); }

    qv::fader& target;
    std::vector<std::string> log;
};

// With the fourth constructor argument false the slider range equals the value range, so
// out-of-range values clamp to 0 or 100. Only the silent step moves last_value; the notified steps
// leave it at the default 50.
TEST(fader, linear_set_value_table) {
    struct step {
        float value;
        bool notify;
        int expected_slider;
        std::vector<std::string> expected_log;
        int expected_last_value;
    };
    qv::fader fader(0, 100, 50, false, QString());
    EXPECT_EQ(fader.value(), 50);
    EXPECT_EQ(fader.orientation(), Qt::Horizontal);
    EXPECT_EQ(fader.focusPolicy(), Qt::NoFocus);
    logged_fader spy(fader);
    const std::vector<step> steps = {
        {150, true, 100, {"v100"}, 50},  // clamped, reports the clamped value
        {-5, true, 0, {"v0"}, 50},
        {50.7f, true, 50, {"v50.7"}, 50},  // the value given is reported, the slider truncates
        {50.2f, true, 50, {}, 50},         // same slider value: nothing happens
        {75, false, 75, {}, 75},           // silent: last_value follows
    };
    // The 50.2 step reports nothing only because the 50.7 step already left the slider at 50;
    // reordering the table changes the expectations.
    for (const auto& s : steps) {
        spy.log.clear();
        fader.set_value(s.value, s.notify);
        EXPECT_EQ(fader.value(), s.expected_slider) << s.value;
        EXPECT_EQ(spy.log, s.expected_log) << s.value;
        EXPECT_EQ(fader.last_value, s.expected_last_value) << s.value;
    }
}

// With the fourth argument true, the values 1..1000 become slider positions 0..300000; the
// expected numbers fit 100000 positions per factor of ten above 1 (10 → 100000, 100 → 200000, 1000
// → 300000). Unlike the linear case, values outside the range are dropped rather than clamped.
TEST(fader, logarithmic_set_value_table) {
    qv::fader fader(1, 1000, 10, true, QString());
    EXPECT_EQ(fader.minimum(), 0);
    EXPECT_EQ(fader.maximum(), 300000);
    EXPECT_EQ(fader.value(), 100000);
    // outside_value converts the slider position 100000 back to the value 10.
    EXPECT_FLOAT_EQ(fader.outside_value(), 10.0f);
    logged_fader spy(fader);
    struct step {
        float value;
        int expected_slider;
        std::vector<std::string> expected_log;
    };
    const std::vector<step> steps = {
        {2000, 100000, {}},      // above the range: ignored
        {0.5f, 100000, {}},      // below the range: ignored
        {10.4f, 100000, {}},     // rounds to the current value
        {100, 200000, {"v100"}},
        {1000, 300000, {"v1000"}},
        {1, 0, {"v1"}},
    };
    for (const auto& s : steps) {
        spy.log.clear();
        fader.set_value(s.value, true);
        EXPECT_EQ(fader.value(), s.expected_slider) << s.value;
        EXPECT_EQ(spy.log, s.expected_log) << s.value;
    }
}

// sendEvent delivers the release synchronously, so the whole sequence is in the log when it
// returns; no press is sent first.
void release(qv::fader& fader, Qt::MouseButton button) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(5, 5), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&fader, &event);
}

// setValue is QSlider's own setter and logs nothing; the change reaches on_value_changed only
// during the release, after on_left_release and on_release. A right release with no
// on_right_release hook resets to the default 50 first, so each hook then sees 50.
TEST(fader, release_sequences) {
    {
        qv::fader fader(0, 100, 50, false, QString());
        logged_fader spy(fader);
        fader.setValue(70);
        release(fader, Qt::LeftButton);
        EXPECT_EQ(spy.log, (std::vector<std::string>{"left70", "release70", "v70", "sliderReleased"}));
    }
    {
        qv::fader fader(0, 100, 50, false, QString());
        logged_fader spy(fader);
        fader.setValue(70);
        release(fader, Qt::RightButton);
        EXPECT_EQ(fader.value(), 50) << "back to the default";
        EXPECT_EQ(spy.log, (std::vector<std::string>{"v50", "release50", "v50", "sliderReleased"}));
    }
    {
        qv::fader fader(0, 100, 50, false, QString());
        logged_fader spy(fader);
        fader.on_right_release = [&spy] { spy.log.push_back("right"); };
        fader.setValue(70);
        release(fader, Qt::RightButton);
        EXPECT_EQ(fader.value(), 70) << "the hook replaces the reset";
        EXPECT_EQ(spy.log, (std::vector<std::string>{"right", "release70", "v70", "sliderReleased"}));
    }
}

// The fader sits in a shown parent so an ignored event would propagate to it; the events must be
// accepted and the value must still be 50 afterwards.
TEST(fader, wheel_and_keys_never_move_it) {
    QWidget parent;
    auto* fader = new qv::fader(0, 100, 50, false, QString());
    fader->setParent(&parent);
    fader->resize(100, 20);
    parent.show();
    // An angle delta of (0, 120) is one wheel notch upward.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(fader, &wheel);
    EXPECT_TRUE(wheel.isAccepted()) << "not passed on to the parent";
    // Keys a plain QSlider would use to raise its value.
    for (const int key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_End}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(fader, &press);
        EXPECT_TRUE(press.isAccepted());
    }
    EXPECT_EQ(fader->value(), 50);
}

TEST(fader_normal_vertical, shape_and_frame_index) {
    qv::fader_normal_vertical fader(-50, 50, 0, false, true);
    EXPECT_EQ(fader.size(), QSize(22, 230));
    EXPECT_EQ(fader.orientation(), Qt::Vertical);
    EXPECT_EQ(fader.image.size(), QSize(4840, 250)) << "the centre-mark sprite";
    // The expected frames fit frame = (value − minimum) × 120 / (maximum − minimum), rounded down:
    // −49 gives 1.2 → 1, −30 gives 24, 49 gives 118.8 → 118; the 4840 px sprite holds these 121
    // frames at 40 px each.
    const std::vector<std::pair<float, int>> frames = {{-50, 0}, {0, 60}, {50, 120}, {-49, 1}, {-30, 24}, {49, 118}};
    for (const auto& [value, frame] : frames) {
        fader.set_value(value, false);
        EXPECT_EQ(fader.frame_index(), frame) << value;
    }
    // Without the mark the sprite is a different image, but still a loaded one.
    qv::fader_normal_vertical unmarked(0, 10, 0, false, false);
    EXPECT_NE(unmarked.image, fader.image);
    EXPECT_FALSE(unmarked.image.isNull());
}

// With range 0..120 the frame index equals the value. Each frame is cut 9 px into its 40 px cell
// and 10 px down from the top, giving 22 x 230 out of a 40 x 250 cell. DrawChildren without
// DrawWindowBackground leaves the transparent fill wherever the sprite has no pixels.
TEST(fader_normal_vertical, paints_its_sprite_frame) {
    qv::fader_normal_vertical fader(0, 120, 0, false, false);
    for (const int value : {0, 60, 120}) {
        fader.set_value(float(value), false);
        const QImage expected = fader.image.copy(40 * value + 9, 10, 22, 230).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage painted(22, 230, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        fader.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(painted, expected) << "frame " << value;
    }

    // A paint hook moves the sprite.
    fader.on_paint = [](QPainter&, int& x, int& y) {
        // The hook receives the sprite position by reference; x = 5 shifts the frame right, so
        // only its first 17 columns fit in the 22 px widget, at columns 5 to 21.
        x = 5;
        y = 0;
    };
    QImage shifted(22, 230, QImage::Format_ARGB32_Premultiplied);
    shifted.fill(Qt::transparent);
    fader.render(&shifted, QPoint(), QRegion(), QWidget::DrawChildren);
    // The loop left the value at 120, so the shifted sprite is frame 120.
    const QImage frame = fader.image.copy(40 * 120 + 9, 10, 22, 230).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shifted.copy(5, 0, 17, 230), frame.copy(0, 0, 17, 230));
}

// Painting compares the value with last_value and reports a difference once: the first grab sees
// the default 50 and reports nothing, setValue(80) reports nothing by itself, the next grab
// reports 80 and stores it, and the third grab finds nothing new.
TEST(fader_normal_vertical, painting_reports_a_changed_value_once) {
    qv::fader_normal_vertical fader(0, 100, 50, false, true);
    std::vector<float> reported;
    fader.on_value_changed = [&reported](float v) { reported.push_back(v); };
    fader.grab();
    EXPECT_TRUE(reported.empty()) << "last_value starts at the default";
    fader.setValue(80);  // as a drag does
    fader.grab();
    fader.grab();
    EXPECT_EQ(reported, std::vector<float>{80});
    EXPECT_EQ(fader.last_value, 80);
}

// The box adds 20 px for each non-empty text, 230 for none, 250 for one, 270 for both, and the
// fader inside starts 20 px down only when there is a text above.
TEST(fader_normal_vertical_texts, height_follows_the_texts) {
    struct texts_case {
        QString above, below;
        int height;
    };
    for (const auto& c : std::vector<texts_case>{{"+12", "-12", 270}, {"gain", "", 250}, {"", "dB", 250}, {"", "", 230}}) {
        qv::fader_normal_vertical_texts box(0, 10, 5, false, true, c.above, c.below);
        EXPECT_EQ(box.size(), QSize(22, c.height)) << qPrintable(c.above + "|" + c.below);
        ASSERT_NE(box.fader, nullptr);
        EXPECT_EQ(box.fader->parentWidget(), &box);
        // show() lays out the box, so the child's geometry is checked only after it.
        box.show();
        EXPECT_EQ(box.fader->geometry().top(), c.above.isEmpty() ? 0 : 20);
        EXPECT_EQ(box.fader->height(), 230);
    }
}

}  // namespace
