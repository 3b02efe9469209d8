/*
 * Tests widget_fold, a panel laid out on stk's grid: row 0 holds the fold button in column 0 and a
 * header with an optional title label in column 1, and row 1 holds a content cell spanning both
 * columns. The helpers below read the button and the content height straight out of main_layout's
 * cells. The cases cover the built grid and the button column's width. They also cover folding
 * inside an enclosing grid, where the row shrinks to the folded height and then comes back, and
 * the folded signal. Further cases run with no enclosing cell, and window grabs check the pixels
 * of the open and the closed panel.
 */
#include "qt_application.h"

#include <stk/qt/layout.h>
#include <stk/qt/widget_fold.h>

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace kw = stk::qt::property;
using stk::qt::layout;
using stk::qt::widget_fold;
using stk_test::wait_until;

// Cell {0,0} is the button cell; qobject_cast yields nullptr if it holds anything but a push
// button, which the first test asserts against.
QPushButton* fold_button(widget_fold& fold) {
    return qobject_cast<QPushButton*>(fold.main_layout->cells.at({0, 0}).placed_widget.data());
}

// Height of the content cell {0,1}: 400 as built, replaced by the enclosing row's height once the
// fold finds its cell.
float content_height(widget_fold& fold) { return fold.main_layout->cells.at({0, 1}).height; }

// A push button whose size hint is fixed at hint_width by 20, so a test chooses the width the fold
// derives its button column from.
class hinted_button : public QPushButton {
public:
    explicit hinted_button(int hint_width) : hint_width(hint_width) {}
    QSize sizeHint() const override { return {hint_width, 20}; }
    int hint_width;
};

TEST(WidgetFold, BuildsAButtonRowAboveAContentAreaOverBothColumns) {
    // Arguments as used throughout: title, button (nullptr makes the fold create its own, labelled
    // "fold"), 0.15, and the folded height, which becomes row 0's height.
    widget_fold fold(QStringLiteral("Options"), nullptr, 0.15, 25);
    EXPECT_STREQ(fold.metaObject()->className(), "stk::qt::widget_fold");
    EXPECT_EQ(fold.layout(), fold.main_layout);

    QPushButton* button = fold_button(fold);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("fold"));
    EXPECT_EQ(button->parentWidget(), &fold);
    EXPECT_EQ(fold.main_layout->row_heights.at(0), 25);

    QWidget* header = fold.main_layout->cells.at({1, 0}).placed_widget;
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->layout(), fold.header_layout);
    ASSERT_EQ(fold.header_layout->count(), 1);
    auto* title = qobject_cast<QLabel*>(fold.header_layout->itemAt(0)->widget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Options"));

    const stk::qt::cell& content = fold.main_layout->cells.at({0, 1});
    EXPECT_EQ(content.placed_widget->layout(), fold.content_layout);
    EXPECT_EQ(content.column_span, 2);
    EXPECT_EQ(content.height, 400);
    EXPECT_EQ(content.margins[stk::qt::cell::top], 0);
    EXPECT_TRUE(fold.main_layout->cells.at({1, 1}).spanned);

    widget_fold untitled(QString(), nullptr, 0.15, 25);
    EXPECT_EQ(untitled.header_layout->count(), 0);
}

TEST(WidgetFold, TheButtonColumnIsTheButtonHintLessTwenty) {
    const struct {
        int hint_width;
        int folded_height;
        int column_width;
    } cases[] = {{80, 25, 60}, {0, 25, 25}, {0, 18, 18}, {35, 25, 15}};
    for (const auto& c : cases) {
        widget_fold fold(QString(), new hinted_button(c.hint_width), 0.15, c.folded_height);
        EXPECT_EQ(fold.main_layout->column_widths.at(0), c.column_width) << c.hint_width;
    }
}

TEST(WidgetFold, FoldsInItsEnclosingRowAndMovesTheCellsBelow) {
    const struct {
        int enclosing_row;     // 0: shared
        int open_below;        // y of the widget below while open
    } cases[] = {{300, 300}, {0, 350}};
    for (const auto& c : cases) {
        QWidget window;
        window.resize(200, 400);
        auto* outer = new layout(&window, 1, false);
        auto* fold = c.enclosing_row > 0 ? outer->add(new widget_fold(QString(), nullptr, 0.15, 25),
                                                      kw::row_height(c.enclosing_row))
                                         : outer->add(new widget_fold(QString(), nullptr, 0.15, 25));
        auto* below = outer->add(new QWidget, kw::row_height(50));
        outer->relayout();
        EXPECT_EQ(below->y(), c.open_below);
        // The content takes the enclosing row's height (0 for a shared row) once the call ran.
        EXPECT_TRUE(wait_until([&] { return content_height(*fold) == float(c.enclosing_row); }))
            << content_height(*fold);
        // enclosing_cell() is the fold's own entry in the layout's static map from widgets to
        // their cells.
        EXPECT_EQ(fold->enclosing_cell(), layout::widgets_in_cells.at(fold));

        QSignalSpy folded(fold, &widget_fold::folded);
        QPushButton* button = fold_button(*fold);
        // Folding sets the enclosing row to the folded height 25, moves the row below up to y 25
        // and emits folded(false). Unfolding restores the row height the panel had before, 0 for a
        // shared row, and emits folded(true).
        button->click();
        EXPECT_TRUE(fold->is_folded());
        EXPECT_EQ(button->text(), QStringLiteral("unfold"));
        EXPECT_EQ(outer->row_heights[0], 25);
        EXPECT_EQ(below->y(), 25);
        EXPECT_EQ(fold->height(), 25);
        ASSERT_EQ(folded.count(), 1);
        EXPECT_EQ(folded.at(0).at(0).toBool(), false);

        button->click();
        EXPECT_FALSE(fold->is_folded());
        EXPECT_EQ(button->text(), QStringLiteral("fold"));
        EXPECT_EQ(outer->row_heights[0], c.enclosing_row);
        EXPECT_EQ(below->y(), c.open_below);
        ASSERT_EQ(folded.count(), 2);
        EXPECT_EQ(folded.at(1).at(0).toBool(), true);
    }
}

// Panels stacked by a box layout: the grid that holds the panel grows and shrinks with its rows,
// so folding moves the next panel up at once, before the event loop runs again.
TEST(WidgetFold, FoldingMovesTheNeighboursOfTheEnclosingGridAtOnce) {
    QWidget window;
    window.resize(200, 400);
    auto* stack = new QVBoxLayout(&window);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* host = new QWidget;
    auto* grid = new layout(host, 1, false);
    auto* fold = grid->add(new widget_fold(QString(), nullptr, 0.15, 25), kw::row_height(200));
    auto* neighbour = new QLabel(QStringLiteral("next panel"));
    stack->addWidget(host);
    stack->addWidget(neighbour);
    stack->addStretch(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The neighbour sits under the 200-high row only after the shown window has been laid out,
    // hence the wait.
    ASSERT_TRUE(wait_until([&] { return neighbour->y() == 200; })) << neighbour->y();

    fold_button(*fold)->click();
    EXPECT_EQ(host->height(), 25);
    EXPECT_EQ(neighbour->y(), 25);
    fold_button(*fold)->click();
    EXPECT_EQ(neighbour->y(), 200);
}

TEST(WidgetFold, KeepsACallersButtonText) {
    auto* own = new QPushButton(QStringLiteral("mine"));
    widget_fold fold(QString(), own, 0.15, 25);
    // A caller's button goes into cell {0,0} as it is, and folding leaves its text alone, whereas
    // the fold's own button switches between "fold" and "unfold".
    EXPECT_EQ(fold_button(fold), own);
    own->click();
    EXPECT_TRUE(fold.is_folded());
    EXPECT_EQ(own->text(), QStringLiteral("mine"));
}

TEST(WidgetFold, CopesWithoutAnEnclosingCell) {
    widget_fold fold(QString(), nullptr, 0.15, 25);
    QSignalSpy folded(&fold, &widget_fold::folded);
    QTest::qWait(20);  // the content-size call finds no cell and changes nothing
    // With no cell found, the content keeps its built 400, while folding still toggles the state,
    // the text and the signal.
    EXPECT_EQ(content_height(fold), 400);
    EXPECT_EQ(fold.enclosing_cell(), nullptr);

    fold_button(fold)->click();
    EXPECT_TRUE(fold.is_folded());
    EXPECT_EQ(fold_button(fold)->text(), QStringLiteral("unfold"));
    fold_button(fold)->click();
    EXPECT_FALSE(fold.is_folded());
    EXPECT_EQ(folded.count(), 2);
}

// A widget that paints its whole background in colour, so a grab shows a solid band wherever the
// layout put it.
QWidget* filled(QColor colour) {
    auto* widget = new QWidget;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

// Rows of the expected picture, top down: a colour and the height it covers.
struct band {
    QRgb colour;
    int height;
};

// Checks one pixel column of `shot` against the bands; returns the number of mismatching rows.
int mismatches(const QImage& shot, int x, const std::vector<band>& bands) {
    int y = 0;
    int wrong = 0;
    // y carries over from band to band, so each band starts where the previous one ended; rows
    // past the image's height are skipped, which clips the last band.
    for (const band& b : bands)
        for (int end = y + b.height; y < end && y < shot.height(); ++y)
            wrong += (shot.pixel(x, y) & 0xffffff) == (b.colour & 0xffffff) ? 0 : 1;
    return wrong;
}

TEST(WidgetFoldScreenshot, OpenAndClosedMatchTheGridGeometry) {
    // The header is the folded height, 30, so the content cell runs from y 30 to 200, with the
    // 50-high red row below it.
    constexpr int width = 200, height = 300, header = 30, enclosing_row = 200, red_row = 50;
    const QRgb white = qRgb(255, 255, 255), green = qRgb(0, 160, 0), red = qRgb(200, 0, 0);

    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(width, height);
    auto* outer = new layout(&window, 1, false);
    auto* fold = outer->add(new widget_fold(QString(), nullptr, 0.0, header), kw::row_height(enclosing_row));
    auto* content = fold->content_layout->add(filled(green));
    auto* below = outer->add(filled(red), kw::row_height(red_row));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The content takes the enclosing row's 200 only after the deferred call; the extra 20 ms
    // gives pending events time to run before the grab.
    ASSERT_TRUE(wait_until([&] { return content_height(*fold) == enclosing_row; }));
    QTest::qWait(20);

    // Open: the header row, then the content (as high as the enclosing row, cut off at the
    // panel's bottom edge), then the red row, then the window.
    const QImage open = window.grab().toImage();
    ASSERT_EQ(open.size(), QSize(width, height));
    EXPECT_EQ(content->mapTo(&window, QPoint(0, 0)), QPoint(0, header));
    EXPECT_EQ(below->geometry(), QRect(0, enclosing_row, width, red_row));
    const std::vector<band> open_bands = {
        {white, header}, {green, enclosing_row - header}, {red, red_row}, {white, height}};
    EXPECT_EQ(mismatches(open, width - 10, open_bands), 0);
    EXPECT_EQ(mismatches(open, width / 2, open_bands), 0);

    fold_button(*fold)->click();
    QTest::qWait(20);
    const QImage closed = window.grab().toImage();
    // Folded, the red row moves up to y 30, directly under the header, and white fills the rest of
    // the window.
    EXPECT_EQ(below->geometry(), QRect(0, header, width, red_row));
    const std::vector<band> closed_bands = {{white, header}, {red, red_row}, {white, height}};
    EXPECT_EQ(mismatches(closed, width - 10, closed_bands), 0);
    EXPECT_EQ(mismatches(closed, width / 2, closed_bands), 0);

    // The grabs are written out only when that variable is set and non-empty.
    if (const QByteArray dir = qgetenv("STK_QT_SCREENSHOT_DIR"); !dir.isEmpty()) {
        open.save(QString::fromLocal8Bit(dir) + "/fold_open.png");
        closed.save(QString::fromLocal8Bit(dir) + "/fold_closed.png");
    }
}

}  // namespace
