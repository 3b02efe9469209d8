// Where the main window opens on screens of several sizes.
#include "sizes/window_on_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowOnScreen, TheStartSizeShrinksToTheScreenAndTheWindowLiesOnIt) {
    const QSize start(1100, 717);
    const QSize minimum(800, 400);
    struct screen_case {
        const char* what;
        QRect available;
        std::optional<QRect> expected;
    };
    // Each case expects no placement (nullopt) when the start size already fits the available
    // area, and also for an empty area. Otherwise the size shrinks to the area, or grows to the
    // minimum, and x is the area's left + (area width − window width) / 2 while there is room. For
    // 1280 × 696 at y 24, the height drops from 717 to 696, the width 1100 fits, and x = (1280 −
    // 1100) / 2 = 90. A window that fills or overflows the area starts at its top-left corner, so
    // 800 × 400 on a 700 × 350 area starts at 100, 50.
    const screen_case cases[] = {
        {"1920 x 1080 at 100%", {0, 0, 1920, 1050}, std::nullopt},
        {"a second screen to the right", {1920, 0, 1920, 1080}, std::nullopt},
        {"exactly the start size", {0, 0, 1100, 717}, std::nullopt},
        {"1920 x 1080 at 200%", {0, 0, 960, 540}, QRect(0, 0, 960, 540)},
        {"1366 x 768 less a panel of 40", {0, 0, 1366, 728}, std::nullopt},
        {"1280 x 720 less a panel", {0, 24, 1280, 696}, QRect(90, 24, 1100, 696)},
        {"200% on a second screen", {1920, 0, 960, 540}, QRect(1920, 0, 960, 540)},
        {"smaller than the minimum", {100, 50, 700, 350}, QRect(100, 50, 800, 400)},
        {"a screen of no size", {0, 0, 0, 0}, std::nullopt},
    };
    for (const screen_case& c : cases)
        EXPECT_EQ(sizes::window_on_screen(start, minimum, c.available), c.expected) << c.what;
}

}  // namespace
