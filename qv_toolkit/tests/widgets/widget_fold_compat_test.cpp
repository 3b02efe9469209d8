/*
 * Tests widget_fold_compat, a foldable section whose header holds an arrow switch, an optional
 * check box and a title. The fold_window fixture places the section in a 200-pixel row of a
 * one-column stk layout and waits until it is shown. Its row_height reads the height of that row
 * back from the layout. Its arrow and title helpers find the header children, so a test can click
 * the arrow and see the row shrink to the header height and grow back.
 */
#include "widget_test_support.h"

#include <qv/widgets/button_toggle_switch.h>
#include <qv/widgets/widget_fold_compat.h>
#include <stk/qt/layout.h>

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A window whose one-column stk layout holds the fold box in a 200-pixel row, as folding needs.
struct fold_window {
    // The window is 300x260. The fold box gets a 200-pixel row, and the constructor waits until
    // the box is shown.
    fold_window(bool with_checkbox, int header_height)
        : fold(new qv::widget_fold_compat("Auto-spin", with_checkbox, header_height)) {
        window.resize(300, 260);
        auto* grid = new stk::qt::layout(&window, 1, false);
        grid->add(fold, stk::qt::property::row_height(200));
        window.show();
        widget_test::wait_until([this] { return fold->isVisible(); });
    }
    // Gives the height of the row holding the fold box, or -1 when the box is in no cell.
    int row_height() const {
        const auto* cell = fold->enclosing_cell();
        return cell != nullptr ? cell->owner->row_height_of(cell->row) : -1;
    }
    // Takes the first toggle switch child, which is the fold arrow.
    qv::button_toggle_switch* arrow() const { return fold->findChild<qv::button_toggle_switch*>(); }
    // Finds the title among the label children by its text.
    QLabel* title() const {
        for (auto* label : fold->findChildren<QLabel*>())
            if (label->text() == "Auto-spin")
                return label;
        return nullptr;
    }

    QWidget window;
    qv::widget_fold_compat* fold;
};

// With no check box, enable and disable leave enabled() true.
TEST(widget_fold_compat, without_a_check_box) {
    fold_window w(false, 25);
    EXPECT_EQ(w.fold->enable_checkbox, nullptr);
    EXPECT_TRUE(w.fold->enabled());
    w.fold->disable();
    EXPECT_TRUE(w.fold->enabled());
    w.fold->enable();
    EXPECT_TRUE(w.fold->enabled());
    ASSERT_NE(w.arrow(), nullptr);
    ASSERT_NE(w.title(), nullptr);
    EXPECT_TRUE(w.title()->styleSheet().contains("font-size:16px;"));
    EXPECT_EQ(w.fold->focusPolicy(), Qt::NoFocus);
}

TEST(widget_fold_compat, header_order_and_the_check_box_flag) {
    fold_window w(true, 25);
    qv::checkbox* const box = w.fold->enable_checkbox;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked()) << "a new section starts switched on";
    EXPECT_TRUE(w.fold->enabled());

    // Gives a widget's left edge in window coordinates, used to check the header order arrow, box,
    // title.
    const auto x_of = [&w](QWidget* widget) { return widget->mapTo(&w.window, QPoint(0, 0)).x(); };
    EXPECT_LT(x_of(w.arrow()), x_of(box));
    EXPECT_LT(x_of(box), x_of(w.title()));
    EXPECT_EQ(x_of(w.title()) - x_of(box), 25) << "the check box's column is 25 wide";

    // disable unchecks the box and clears enabled(), but it does not fold the section.
    w.fold->disable();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(w.fold->enabled());
    EXPECT_FALSE(w.fold->is_folded()) << "the flag does not fold";
    w.fold->enable();
    EXPECT_TRUE(w.fold->enabled());
}

TEST(widget_fold_compat, arrow_column_and_size) {
    // Whatever the header height, the arrow column is 20 wide and the arrow is 15x15 at (4,4).
    for (const int header_height : {18, 25, 40}) {
        fold_window w(false, header_height);
        EXPECT_EQ(w.fold->main_layout->column_width_of(0), 20) << header_height;
        EXPECT_EQ(w.arrow()->size(), QSize(15, 15)) << header_height;
        EXPECT_EQ(w.arrow()->mapTo(w.fold, QPoint(0, 0)), QPoint(4, 4)) << header_height;
    }
}

TEST(widget_fold_compat, the_arrow_folds_and_unfolds) {
    fold_window w(true, 25);
    bool last_open = true;
    // The folded signal carries true when the section opens and false when it folds.
    QObject::connect(w.fold, &stk::qt::widget_fold::folded, [&last_open](bool open) { last_open = open; });
    qv::button_toggle_switch* const arrow = w.arrow();
    EXPECT_TRUE(arrow->styleSheet().contains("url(:/gui/fold_open.png)"));
    EXPECT_EQ(w.row_height(), 200);

    // Folding shrinks the row from 200 to the header height of 25 and switches the arrow image. A
    // second click restores both.
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_TRUE(w.fold->is_folded());
    EXPECT_FALSE(last_open);
    EXPECT_EQ(w.row_height(), 25);
    EXPECT_TRUE(arrow->styleSheet().contains("url(:/gui/fold_closed.png)"));

    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_FALSE(w.fold->is_folded());
    EXPECT_TRUE(last_open);
    EXPECT_EQ(w.row_height(), 200);
    EXPECT_TRUE(arrow->styleSheet().contains("url(:/gui/fold_open.png)"));
}

}  // namespace
