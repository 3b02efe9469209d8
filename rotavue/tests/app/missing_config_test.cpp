// A configuration resource that cannot be read: its box once, then the window closes at the
// first turn of the event loop, having built, captured and stored nothing.
#include "app_test_support.h"

#include <QMessageBox>
#include <iostream>

namespace {

TEST(missing_configuration, shows_its_box_and_closes_without_building_or_saving) {
    QSettings().clear();
    std::streambuf* const cout_before = std::cout.rdbuf();
    QStringList boxes;
    app_test::when_shown<QMessageBox> close([&](QMessageBox& box) {
        boxes.push_back(box.windowTitle() + ": " + box.text());
        box.close();
    });
    MainWindow window;
    EXPECT_EQ(boxes, QStringList({"Failed to load application configuration: Application configuration \"\" could "
                                  "not be loaded. Exiting now."}));
    EXPECT_FALSE(window.interface_built());
    EXPECT_EQ(window.columns_field, nullptr);
    EXPECT_EQ(std::cout.rdbuf(), cout_before);
    window.show();
    ASSERT_TRUE(app_test::wait_until([&] { return !window.isVisible(); }));
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

}  // namespace
