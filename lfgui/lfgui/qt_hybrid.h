#pragma once
// A plain container whose look and behaviour come from outside: ordered lists of paint and
// mouse callbacks, and children placed by relative geometry at every paint.
//
//     auto* panel = new lfgui::qt_hybrid(nullptr);
//     panel->paint_callbacks.emplace(0, [panel](QPainter& p) { p.fillRect(panel->rect(), QColor(47, 47, 47)); });
//     lfgui::qt_hybrid_child header{bar};
//     header.width_rel = 1.0f; header.height_px = 42;
//     panel->add_child(header);
//
// GUI thread only. Callbacks must not change the list that is being walked.
#include <lfgui/qt_hybrid_callback.h>
#include <lfgui/qt_hybrid_child.h>

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <vector>

namespace lfgui {

class qt_hybrid : public QWidget {
    Q_OBJECT
public:
    explicit qt_hybrid(QWidget* parent);
    // Lists go in reverse field order: the child records first, the paint callbacks last.
    ~qt_hybrid() override;

    // Appends the record and makes this container the widget's parent.
    void add_child(const qt_hybrid_child& child);

    // Places every child from its record in the current size (also done at every paint).
    void place_children();

    // Field order fixes the order of destruction (see the destructor).
    callback_list<QPainter&> paint_callbacks;
    callback_list<QMouseEvent*> press_callbacks;
    callback_list<QMouseEvent*> release_callbacks;
    callback_list<QMouseEvent*> double_click_callbacks;
    callback_list<QMouseEvent*> move_callbacks;
    std::vector<qt_hybrid_child> children;

protected:
    // Each runs the base handler first (which leaves the event unaccepted, so it reaches the
    // parent unless a callback accepts it), then its list.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lfgui
