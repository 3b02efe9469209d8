// The window on a real screen, as a laptop shows it: run on a private X server of 1920 x 1080
// at the scale QT_SCALE_FACTOR gives (2: 960 x 540 logical pixels, every picture at twice the
// pixels). The window opens on the screen, the fitted photograph covers whole device pixels to
// its edges, and the buttons' icons are drawn from the pictures made for the screen's ratio.
#include "app_test_support.h"
#include "window_photos.h"

#include <qv/widgets/button_dark.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/view_widget.h>
#include <qv/widgets/widget_box_scrollable.h>
#include <qv/widgets/widget_thumbnail.h>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

using app_test::wait_until;

class screen : public app_test::window_folder_test {
protected:
    void SetUp() override {
        window_folder_test::SetUp();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs the X server of scripts/with-x-server.sh";
    }
    // The ratio of device to logical pixels the test runs at.
    static qreal ratio() { return qApp->devicePixelRatio(); }
};

// The whole of `widget` lies within `area` (global logical coordinates).
::testing::AssertionResult lies_within(const QWidget* widget, const QRect& area) {
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    if (area.contains(global))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << widget->metaObject()->className() << " at " << global.x() << ","
                                         << global.y() << " " << global.width() << "x" << global.height()
                                         << " leaves " << area.width() << "x" << area.height();
}

TEST_F(screen, the_window_opens_on_the_screen_at_its_start_size_or_the_screens) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    const QSize expected = QSize(1100, 717).boundedTo(available.size()).expandedTo(window.minimumSize());
    EXPECT_EQ(window.size(), expected) << "on " << available.width() << "x" << available.height() << " at "
                                       << ratio();
    EXPECT_TRUE(available.contains(window.frameGeometry()));
    // What was off the screen at 200%: the thumbnail band, the help and about buttons, and the
    // option panel (which scrolls to its Export row).
    EXPECT_TRUE(lies_within(window.thumbnail_band, available));
    for (auto* button : window.centralWidget()->findChildren<qv::button_dark*>()) {
        if (button->toolTip() == "Shows the about dialog." || button->toolTip() == "Shows the help window.") {
            EXPECT_TRUE(lies_within(button, available));
        }
    }
    EXPECT_TRUE(lies_within(window.option_panel->parentWidget()->parentWidget(), available));
}

TEST_F(screen, a_fitted_photograph_covers_whole_device_pixels_to_its_edges) {
    // Sizes whose fit lands between device pixels at 200% in a preview of this window.
    const QColor photo_colour(200, 60, 40);
    for (const QSize size : {QSize(1200, 800), QSize(1000, 777), QSize(777, 1000), QSize(4001, 2999)}) {
        const QString file = path(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()));
        QImage photo(size, QImage::Format_RGB32);
        photo.fill(photo_colour);
        ASSERT_TRUE(photo.save(file));
        MainWindow window;
        window.columns_field->setText("1");
        window.add_files_or_folders({file});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(wait_until([&] { return !window.preview_image.isNull(); }));
        QTest::qWait(50);
        const QImage shot = window.view_widget->view->viewport()->grab().toImage().convertToFormat(
            QImage::Format_RGB32);
        ASSERT_EQ(shot.devicePixelRatio(), ratio());
        // Along the middle row and column: the photograph's run of pixels, and beside it only the
        // preview's black, never the checkerboard that lies under the photograph.
        const auto check_line = [&](bool across) {
            const int length = across ? shot.width() : shot.height();
            const auto at = [&](int i) {
                return QColor(across ? shot.pixel(i, shot.height() / 2) : shot.pixel(shot.width() / 2, i));
            };
            int first = -1, last = -1;
            for (int i = 0; i < length; ++i)
                if (at(i) == photo_colour) {
                    first = first < 0 ? i : first;
                    last = i;
                }
            ASSERT_GE(first, 0);
            for (int i = first; i <= last; ++i)
                ASSERT_EQ(at(i), photo_colour) << (across ? "x " : "y ") << i;
            for (const int beside : {first - 1, last + 1}) {
                if (beside >= 0 && beside < length) {
                    EXPECT_EQ(at(beside), QColor(Qt::black))
                        << size.width() << "x" << size.height() << (across ? ": x " : ": y ") << beside << " is "
                        << qPrintable(at(beside).name());
                }
            }
        };
        check_line(true);
        check_line(false);
    }
}

TEST_F(screen, button_icons_are_drawn_from_the_pictures_for_the_screens_ratio) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QColor icon_colour(129, 136, 133);
    // The header's buttons by their icon, and two small buttons of the hotspot editor's groups.
    std::vector<std::pair<QWidget*, QString>> buttons;
    for (auto* button : window.centralWidget()->findChildren<qv::button_dark*>()) {
        if (button->toolTip() == "Shows the settings dialog.")
            buttons.emplace_back(button, ":/images/settings");
        else if (button->toolTip() == "Shows the about dialog.")
            buttons.emplace_back(button, ":/images/info");
        else if (button->toolTip() == "Shows the help window.")
            buttons.emplace_back(button, ":/images/help");
    }
    buttons.emplace_back(window.load_button, ":/images/load");
    buttons.emplace_back(window.reset_button, ":/images/reset");
    ASSERT_EQ(buttons.size(), 5u);
    const QString suffix = ratio() == 2 ? "@2x.png" : ".png";
    for (const auto& [button, name] : buttons) {
        const QImage picture = QImage(name + suffix).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull()) << qPrintable(name + suffix);
        const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Somewhere on the button the picture's opaque pixels show in the icon colour and its
        // clear pixels do not: the icon is that picture, pixel for pixel.
        bool found = false;
        for (int dy = 0; dy + picture.height() <= shot.height() && !found; ++dy)
            for (int dx = 0; dx + picture.width() <= shot.width() && !found; ++dx) {
                bool matches = true;
                for (int y = 0; y < picture.height() && matches; ++y)
                    for (int x = 0; x < picture.width() && matches; ++x) {
                        const int alpha = qAlpha(picture.pixel(x, y));
                        const bool icon = QColor(shot.pixel(dx + x, dy + y)) == icon_colour;
                        if ((alpha == 255 && !icon) || (alpha == 0 && icon))
                            matches = false;
                    }
                found = matches;
            }
        EXPECT_TRUE(found) << qPrintable(name + suffix) << " is not what the button shows at " << ratio();
    }
}

}  // namespace
