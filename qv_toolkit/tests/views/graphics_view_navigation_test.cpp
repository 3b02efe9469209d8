// The navigation view: its size from the scene's shape, its style sheet, steering the view by
// click and drag, the frame of the visible area, and either side destroyed first.
#include "views_test_support.h"

#include <qv/widgets/graphics_view_navigation.h>

#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace views_test;

// Each case is a scene size and the size the navigation should take after fit(). For example, 1000
// x 500 is limited by the width: 240 / 1000 = 0.24 and 500 * 0.24 = 120. 800 x 600 is limited by
// the height: 150 / 600 = 0.25 and 800 * 0.25 = 200, which comes out as 199 after truncation. 3000
// x 10 gives 240 x 0.8, which truncates to a height of 0.
TEST(navigation, size_follows_the_scene_within_240_by_150) {
    struct size_case {
        QSize scene;
        QSize navigation;
    };
    const std::vector<size_case> cases = {
        {{1000, 500}, {240, 120}}, {{1920, 1080}, {240, 135}}, {{500, 1000}, {75, 150}},
        {{800, 600}, {199, 150}},  // 199.99998 truncated
        {{64, 40}, {239, 149}},    {{240, 150}, {240, 150}},   {{3000, 10}, {240, 0}},
    };
    for (const size_case& c : cases) {
        auto image = filled_image(c.scene.width(), c.scene.height(), Qt::white);
        auto scene = scene_with(image.get());
        // The steered view must exist before the navigation, because the navigation is built from
        // a pointer to it.
        qv::graphics_view view(scene.get(), true);
        qv::graphics_view_navigation overview(&view, false);
        overview.fit();
        EXPECT_EQ(overview.size(), c.navigation) << c.scene.width() << " x " << c.scene.height();
        // Painting keeps it so.
        render(overview);
        EXPECT_EQ(overview.size(), c.navigation) << c.scene.width() << " x " << c.scene.height();
    }

    // A scene with no items has nothing to take a shape from, so fit() is expected to fall back to
    // the full 240 x 150.
    QGraphicsScene empty;
    qv::graphics_view view(&empty, true);
    qv::graphics_view_navigation overview(&view, false);
    overview.fit();
    EXPECT_EQ(overview.size(), QSize(240, 150));

    auto wide = filled_image(1000, 500, Qt::white);
    auto wide_scene = scene_with(wide.get());
    qv::graphics_view wide_view(wide_scene.get(), true);
    // With true as the second argument, the navigation keeps 240 x 150 even though the scene is
    // 2:1, unlike the false case above, which gave 240 x 120.
    qv::graphics_view_navigation fixed(&wide_view, true);
    fixed.fit();
    EXPECT_EQ(fixed.size(), QSize(240, 150));
}

TEST(navigation, style_sheet_is_trimmed_closed_and_followed_by_the_colour) {
    QGraphicsScene scene;
    qv::graphics_view view(&scene, true);
    qv::graphics_view_navigation overview(&view, true);
    EXPECT_TRUE(overview.styleSheet().isEmpty()) << "no sheet until asked";

    // The surrounding spaces are dropped and a closing semicolon is added. Passing a sheet that
    // already ends in a semicolon does not get a second one.
    overview.set_style_sheet(QStringLiteral("  color:red  "));
    EXPECT_EQ(overview.style, QStringLiteral("color:red;"));
    // The widget's own sheet is the stored style followed by the background colour, which is
    // opaque black until set_background_color is called.
    EXPECT_EQ(overview.styleSheet(), QStringLiteral("color:red;background-color: rgba(0, 0, 0, 255);"));
    overview.set_style_sheet(QStringLiteral("color:red;"));
    EXPECT_EQ(overview.style, QStringLiteral("color:red;"));

    overview.set_background_color(QColor(10, 20, 30, 40));
    EXPECT_EQ(overview.styleSheet(), QStringLiteral("color:red;background-color: rgba(10, 20, 30, 40);"));
}

// The fixture steers a shown 400 x 300 view of a 2000 x 1000 white scene. Its navigation is shown
// and fitted before each test, so that the viewport mapping used by the tests is final.
class steering : public ::testing::Test {
protected:
    steering() {
        view = shown_view(scene.get(), QSize(400, 300), true);
        view->centerOn(0, 0);
        overview = std::make_unique<qv::graphics_view_navigation>(view.get(), true);
        // In the paint tests, mode 3 fills nothing under the items, so renders of the navigation
        // show only the image and the frame.
        overview->background_mode = 3;
        overview->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
        overview->fit();
    }

    // The scene point at the middle of the steered view's viewport.
    QPointF shown_centre() const {
        const QRect port = view->viewport()->rect();
        return view->mapToScene(port.center());
    }

    std::unique_ptr<QImage> image = filled_image(2000, 1000, QColor(255, 255, 255));
    std::unique_ptr<QGraphicsScene> scene = scene_with(image.get());
    std::unique_ptr<qv::graphics_view> view;
    std::unique_ptr<qv::graphics_view_navigation> overview;
};

TEST_F(steering, a_press_centres_the_steered_view_and_a_drag_keeps_it_there) {
    EXPECT_EQ(view->companion, overview.get());
    const QPoint press(120, 75);
    // Near the middle of the navigation, the press maps to about the scene's centre, (1000, 500);
    // the check allows 20 scene units for the fitting and the pixel rounding.
    const QPointF target = overview->mapToScene(press);
    EXPECT_NEAR(target.x(), 1000, 20);
    EXPECT_NEAR(target.y(), 500, 20);
    send_mouse(overview->viewport(), QEvent::MouseButtonPress, press);
    EXPECT_NEAR(shown_centre().x(), target.x(), 2);
    EXPECT_NEAR(shown_centre().y(), target.y(), 2);

    const QPoint drag(60, 40);
    // The move carries the left button in its button state, which counts as a drag, so the steered
    // view follows the pointer without a second press.
    send_mouse(overview->viewport(), QEvent::MouseMove, drag, Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(shown_centre().x(), overview->mapToScene(drag).x(), 2);
    EXPECT_NEAR(shown_centre().y(), overview->mapToScene(drag).y(), 2);
    send_mouse(overview->viewport(), QEvent::MouseButtonRelease, drag);

    const QPointF before = shown_centre();
    // This move is sent without the left button in the button state, so it is not a drag.
    send_mouse(overview->viewport(), QEvent::MouseMove, QPoint(200, 120));
    EXPECT_EQ(shown_centre(), before) << "a move without a button leaves the view alone";
}

TEST_F(steering, frames_the_part_of_the_scene_the_steered_view_shows) {
    // The press first centres the steered view on the scene's middle, so that its frame lies well
    // inside the navigation.
    send_mouse(overview->viewport(), QEvent::MouseButtonPress, QPoint(120, 75));
    const QImage shot = render(*overview);
    // The steered view's viewport as the navigation sees it; the frame's 2-pixel pen runs
    // along its edges.
    const QRect shown = overview->mapFromScene(view->mapToScene(view->viewport()->rect()).boundingRect()).boundingRect();
    ASSERT_GT(shown.width(), 20);
    // Black at alpha 150 over white leaves a red of about 255 * (255 - 150) / 255 = 105, which is
    // below 160; the untouched white stays at 255.
    const auto dark = [](const QColor& c) { return c.red() < 160; };  // black at alpha 150 over white
    // This checks three pixels across the edge, so the test passes wherever rounding puts the
    // 2-pixel pen within one pixel of the computed line.
    const auto dark_near = [&](int x, int y, bool along_x) {
        for (int d = -1; d <= 1; ++d)
            if (dark(pixel(shot, along_x ? x + d : x, along_x ? y : y + d)))
                return true;
        return false;
    };
    const QPoint middle = shown.center();
    EXPECT_TRUE(dark_near(shown.left(), middle.y(), true)) << "left edge";
    EXPECT_TRUE(dark_near(middle.x(), shown.top(), false)) << "top edge";
    EXPECT_FALSE(dark(pixel(shot, middle.x(), middle.y()))) << "inside";
    // The outside probes sit 8 pixels beyond the edge, which is clear of the pen.
    EXPECT_FALSE(dark(pixel(shot, shown.left() - 8, middle.y()))) << "outside";
    EXPECT_FALSE(dark(pixel(shot, middle.x(), shown.top() - 8))) << "outside";
}

// Counts the paint events a widget receives.
class paint_counter : public QObject {
public:
    explicit paint_counter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false lets every event, paint included, go on to the watched widget, so the
    // counting does not change what is painted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(steering, a_repaint_of_the_steered_view_repaints_the_frame) {
    // No style sheet anywhere: the navigation's viewport paints its own opaque background.
    ASSERT_TRUE(overview->styleSheet().isEmpty());
    ASSERT_TRUE(qApp->styleSheet().isEmpty());
    // Pending paints are flushed before the counters are installed, so only paints caused by the
    // scroll below are counted.
    QCoreApplication::processEvents();
    paint_counter steered(view->viewport());
    paint_counter framed(overview->viewport());
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 40);
    ASSERT_TRUE(wait_until([&] { return steered.paints > 0; }));
    // Through the companion link, the navigation is expected to follow the steered view's repaint,
    // given up to 3000 ms.
    EXPECT_TRUE(wait_until([&] { return framed.paints > 0; }, 3000));
}

TEST_F(steering, the_steered_view_outlives_its_navigation) {
    overview.reset();
    // Destroying the navigation is expected to leave the view's companion reading null, not
    // dangling.
    EXPECT_TRUE(view->companion.isNull());
    EXPECT_FALSE(render(*view).isNull());  // its paint no longer reaches the navigation
}

TEST_F(steering, the_navigation_outlives_its_steered_view) {
    view.reset();
    // The navigation's own pointer to the view is expected to read null once the view is gone. The
    // render and the mouse events below must then run without touching it.
    EXPECT_TRUE(overview->view.isNull());
    EXPECT_FALSE(render(*overview).isNull());
    send_mouse(overview->viewport(), QEvent::MouseButtonPress, QPoint(50, 50));
    send_mouse(overview->viewport(), QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
}

}  // namespace
