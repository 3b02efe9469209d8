#pragma once
// A panel that folds and unfolds: a button and a header area on top, a content area below.
//
// The panel stands in a cell of an enclosing stk::qt::layout; folding sets the height of that
// enclosing row to `folded_height`, unfolding restores the height the row had before:
//
//     auto* fold = new stk::qt::widget_fold("Options", nullptr, 0.15, 25);
//     fold->content_layout->add(new QCheckBox("Loop"), row_height(25));
//     window_layout->add(fold, row_height(200));
//
// A panel in no such cell still changes its state, button text and signal on every click, but
// has no row to resize. GUI thread only.
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace stk::qt {

class cell;
class layout;

class widget_fold : public QWidget {
    Q_OBJECT
public:
    // `fold_button` may be null: the panel then makes a button reading "fold"/"unfold". `duration`
    // (seconds) is handed to the row resize, which applies sizes at once on Linux.
    widget_fold(QString title, QPushButton* fold_button, double duration, int folded_height);
    ~widget_fold() override;

    bool is_folded() const { return folded_state; }

    // The enclosing layout's cell that holds this panel, or null.
    stk::qt::cell* enclosing_cell() const;

    // Two cells per line: the button (0, 0), the header (1, 0), the content (0, 1) over both columns.
    stk::qt::layout* main_layout;
    // One cell per line: the title label, if any; the panel's users add to it.
    stk::qt::layout* header_layout;
    // One cell per line: the foldable widgets go here.
    stk::qt::layout* content_layout;

signals:
    // After every fold or unfold; `open` tells whether the panel is now open.
    void folded(bool open);

private:
    void toggle();
    void fit_content_to_cell();

    bool owns_button = false;
    bool folded_state = false;
    int folded_height;
    int open_height = 25;
    double duration;
    QPushButton* button;
};

}  // namespace stk::qt
