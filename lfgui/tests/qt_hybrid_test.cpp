/*
 * Tests place() against a table of records and container sizes, and dispatch() over int-keyed
 * lists whose entries log themselves. It also tests the widget end to end: mouse events sent
 * through Qt reach their own list and, when left unaccepted, the parent. grab() triggers a paint
 * that places children and runs the paint callbacks, and a child widget deleted elsewhere is
 * skipped.
 */
#include <lfgui/qt_hybrid.h>
#include <qt_application.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using lfgui::qt_hybrid_child;

// One row of the placement table: a record, the container size, and the rectangle place() must
// return.
struct placement_case {
    const char* name;
    qt_hybrid_child child;
    int W, H;
    QRect expected;
};

// Applies the setter to a default record, so each table row names only the fields it sets.
qt_hybrid_child make(std::function<void(qt_hybrid_child&)> set) {
    qt_hybrid_child c;
    set(c);
    return c;
}

TEST(qt_hybrid_place, table) {
    const std::vector<placement_case> cases = {
        {"pinned to the right edge, narrow",
         make([](auto& c) { c.x_px = -32, c.x_rel = 1.0f, c.y_px = 11, c.width_px = 23, c.height_px = 22; }), 200,
         100, QRect(168, 11, 23, 22)},
        {"pinned to the right edge, wide",
         make([](auto& c) { c.x_px = -32, c.x_rel = 1.0f, c.y_px = 11, c.width_px = 23, c.height_px = 22; }), 1333,
         100, QRect(1301, 11, 23, 22)},
        {"full width less 450", make([](auto& c) { c.width_px = -450, c.width_rel = 1.0f, c.height_px = 5; }), 1000,
         10, QRect(0, 0, 550, 5)},
        {"negative width stops at the default minimum 0",
         make([](auto& c) { c.width_px = -450, c.width_rel = 1.0f, c.height_px = 5; }), 300, 10, QRect(0, 0, 0, 5)},
        {"no maximum when both parts are 0", make([](auto& c) { c.width_px = 500; }), 100, 10, QRect(0, 0, 500, 0)},
        {"maximum wins over minimum",
         make([](auto& c) { c.width_px = 50, c.min_width_px = 200, c.max_width_px = 100; }), 100, 10,
         QRect(0, 0, 100, 0)},
        {"relative maximum", make([](auto& c) { c.width_rel = 1.0f, c.max_width_rel = 0.25f; }), 400, 10,
         QRect(0, 0, 100, 0)},
        {"relative minimum height", make([](auto& c) { c.height_px = 3, c.min_height_rel = 0.5f; }), 10, 90,
         QRect(0, 0, 0, 45)},
        {"half of an odd width truncates", make([](auto& c) { c.x_rel = 0.5f; }), 101, 10, QRect(50, 0, 0, 0)},
        {"negative intermediate truncates toward zero", make([](auto& c) { c.x_rel = -0.5f; }), 1, 10,
         QRect(0, 0, 0, 0)},
        {"anchor -0.5 of 25 moves 12 left", make([](auto& c) { c.x_px = 100, c.width_px = 25, c.anchor_x = -0.5f; }),
         300, 10, QRect(88, 0, 25, 0)},
        {"anchor on both axes",
         make([](auto& c) {
             // Centre x is 100, minus int(40 × 0.5) = 20, giving 80; centre y is 50, minus 21,
             // giving 29.
             c.x_rel = 0.5f, c.y_rel = 0.5f, c.width_px = 40, c.height_px = 21, c.anchor_x = -0.5f, c.anchor_y = -1.0f;
         }),
         200, 100, QRect(80, 29, 40, 21)},
    };
    // Each row's name is streamed into the failure message, so a failing row identifies itself.
    for (const auto& c : cases)
        EXPECT_EQ(lfgui::place(c.child, c.W, c.H), c.expected) << c.name;
}

// Dispatch over a list whose entries log their name and may stop the walk.
TEST(qt_hybrid_dispatch, runs_in_key_order_and_stops_when_handled) {
    struct dispatch_case {
        const char* name;
        std::vector<std::pair<int, std::string>> entries;  // key, name ("!" suffix: sets handled)
        std::string expected_log;
        bool expected_handled;
    };
    const std::vector<dispatch_case> cases = {
        {"equal keys in insertion order", {{0, "a"}, {0, "b"}}, "ab", false},
        {"first of equal keys stops the second", {{0, "a!"}, {0, "b"}}, "a!", true},
        {"lower key inserted later runs first", {{0, "a!"}, {0, "b"}, {-1, "c"}}, "ca!", true},
        {"higher keys run last", {{5, "z"}, {1, "y"}, {3, "x"}}, "yxz", false},
        {"plain callbacks never stop the walk", {{0, "p"}, {0, "q"}}, "pq", false},
        {"an empty list handles nothing", {}, "", false},
    };
    for (const auto& c : cases) {
        std::string log;
        lfgui::callback_list<int> list;
        for (const auto& [key, name] : c.entries) {
            // A trailing '!' makes the entry set handled to true; every other name sets it false.
            const bool stops = name.back() == '!';
            // p and q are stored as plain callbacks, which get no handled flag and so can never
            // end the walk.
            if (name == "p" || name == "q")
                list.emplace(key, [&log, name = name] { log += name; });
            else
                list.emplace(key, [&log, name = name, stops](int event, bool& handled) {
                    // Every event-taking entry must receive the value passed to dispatch.
                    EXPECT_EQ(event, 7);
                    log += name;
                    handled = stops;
                });
        }
        // For the "ca!" row, c at key -1 runs before both key-0 entries; a! then sets handled, so
        // b never logs and dispatch returns true.
        EXPECT_EQ(lfgui::dispatch(list, 7), c.expected_handled) << c.name;
        EXPECT_EQ(log, c.expected_log) << c.name;
    }
}

TEST(qt_hybrid_dispatch, takes_each_form_and_skips_empty_entries) {
    std::string log;
    lfgui::callback_list<int> list;
    list.emplace(0, [&log] { log += "plain "; });
    list.emplace(0, [&log](int e) { log += "event" + std::to_string(e) + " "; });
    // A default-made callback has all three functions empty, so dispatch passes over it without
    // logging anything.
    list.emplace(0, lfgui::qt_hybrid_callback<int>());
    // The handled form leaves the flag false, so the walk reaches the end of the list and dispatch
    // returns false.
    list.emplace(0, [&log](int e, bool&) { log += "handled" + std::to_string(e); });
    EXPECT_FALSE(lfgui::dispatch(list, 3));
    // All four share key 0, so they run in emplace order.
    EXPECT_EQ(log, "plain event3 handled3");
}

// The parent records whether a press reached it.
class recording_parent : public QWidget {
public:
    int presses = 0;

protected:
    // Counts every press that propagates up from the container.
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

// The parent owns the container through Qt parenting, so the container is made with new and not
// deleted here.
TEST(qt_hybrid_widget, unaccepted_mouse_events_reach_the_parent) {
    recording_parent parent;
    parent.resize(200, 200);
    auto* container = new lfgui::qt_hybrid(&parent);
    container->resize(200, 200);
    int seen = 0;
    container->press_callbacks.emplace(0, [&seen](QMouseEvent* e, bool& handled) {
        ++seen;
        // Only a right press is handled and accepted; a left one stays unaccepted as the base
        // handler left it, so Qt passes it on to the parent.
        handled = e->button() == Qt::RightButton;
        if (handled)
            e->accept();
    });
    container->press_callbacks.emplace(1, [&seen] { seen += 100; });
    parent.show();

    QTest::mousePress(container, Qt::LeftButton, {}, QPoint(10, 10));
    // Left press: entry 0 adds 1 without stopping the walk, and entry 1 adds 100, giving 101.
    EXPECT_EQ(seen, 101);
    EXPECT_EQ(parent.presses, 1);

    // Right press: only entry 0 runs, adding 1 for 102.
    QTest::mousePress(container, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(seen, 102) << "the handled entry stops the walk";
    EXPECT_EQ(parent.presses, 1) << "an accepted event stays in the container";
}

TEST(qt_hybrid_widget, each_mouse_kind_has_its_own_list) {
    lfgui::qt_hybrid container(nullptr);
    container.resize(50, 50);
    std::string log;
    container.press_callbacks.emplace(0, [&log] { log += "P"; });
    container.release_callbacks.emplace(0, [&log] { log += "R"; });
    container.double_click_callbacks.emplace(0, [&log] { log += "D"; });
    container.move_callbacks.emplace(0, [&log] { log += "M"; });
    container.show();
    // Events are sent straight to the container, bypassing the window system, so each reaches the
    // handler for its own event type.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A drag: moves without a button reach only widgets that track the mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&container, &release);
    QApplication::sendEvent(&container, &move);
    EXPECT_EQ(log, "RM");
    // A double click is also a press to the base widget (Qt's default), then a double click.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&container, &twice);
    EXPECT_EQ(log, "RMPD");
}

TEST(qt_hybrid_widget, paint_places_children_then_runs_paint_callbacks) {
    lfgui::qt_hybrid container(nullptr);
    container.resize(300, 120);
    // The label is made without a parent; add_child reparents it to the container, which then
    // deletes it with itself.
    auto* label = new QLabel("x");
    qt_hybrid_child pinned;
    pinned.widget = label;
    // At width 300: -32 + 1.0 × 300 = 268, the x expected below.
    pinned.x_px = -32, pinned.x_rel = 1.0f, pinned.y_px = 11, pinned.width_px = 23, pinned.height_px = 22;
    container.add_child(pinned);
    EXPECT_EQ(label->parent(), &container);

    bool antialiased = false;
    container.paint_callbacks.emplace(0, [&](QPainter& p) {
        antialiased = p.testRenderHint(QPainter::Antialiasing);
        p.fillRect(QRect(0, 0, 10, 10), QColor(10, 200, 30));
    });
    // Key 1 sets handled, so key 2's red fill never runs and the pixel keeps key 0's green.
    container.paint_callbacks.emplace(1, [](QPainter&, bool& handled) { handled = true; });
    container.paint_callbacks.emplace(2, [](QPainter& p) { p.fillRect(QRect(0, 0, 10, 10), Qt::red); });

    // grab() renders the widget, which runs paintEvent and so places the children before painting.
    QImage shot = container.grab().toImage();
    EXPECT_EQ(label->geometry(), QRect(268, 11, 23, 22));
    EXPECT_EQ(label->minimumSize(), QSize(23, 22));
    EXPECT_EQ(label->maximumSize(), QSize(23, 22));
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(10, 200, 30)) << "the handled callback stops the one after it";
    EXPECT_TRUE(antialiased);

    // At the new width the label's x is 500 - 32 = 468, checked after the next grab paints again.
    container.resize(500, 120);
    container.grab();
    EXPECT_EQ(label->geometry(), QRect(468, 11, 23, 22)) << "after a resize the child moves at the next paint";
}

TEST(qt_hybrid_widget, a_child_deleted_elsewhere_is_skipped) {
    lfgui::qt_hybrid container(nullptr);
    container.resize(100, 100);
    qt_hybrid_child record;
    record.widget = new QLabel("gone");
    record.width_px = 10;
    container.add_child(record);
    // QPointer clears itself when its object is destroyed, so the stored record reads null and
    // place_children skips it.
    delete container.children.front().widget.data();
    EXPECT_TRUE(container.children.front().widget.isNull());
    container.grab();  // places the children: must not touch the deleted widget (the sanitizer build sees it)
}

}  // namespace
