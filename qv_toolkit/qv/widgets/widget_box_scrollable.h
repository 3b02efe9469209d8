#pragma once
// A dark, borderless strip that lines up widgets in one direction inside a scroll area that
// scrolls only that way, with the callback container's ordered mouse callback lists.
//
//     auto* strip = new qv::widget_box_scrollable(true);
//     strip->box_layout->insertWidget(strip->box_layout->count() - 1, tile);  // before the stretch
//     strip->widgets.push_back(tile);
//     strip->release_callbacks.emplace(0, [](QMouseEvent* e) { ... });
//
// GUI thread only.
#include <lfgui/qt_hybrid_callback.h>

#include <QBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

namespace qv {

class widget_box_scrollable : public QWidget {
    Q_OBJECT
public:
    explicit widget_box_scrollable(bool horizontal);
    ~widget_box_scrollable() override;

    // Holds the strip's widgets followed by one stretch.
    QBoxLayout* box_layout;
    QScrollArea* scroll_area;
    // After the base paint.
    std::function<void(QPaintEvent*)> paint_hook;
    lfgui::callback_list<QMouseEvent*> press_callbacks;
    lfgui::callback_list<QMouseEvent*> release_callbacks;
    lfgui::callback_list<QMouseEvent*> double_click_callbacks;
    lfgui::callback_list<QMouseEvent*> move_callbacks;
    // The widgets the user has put into the strip, in order; not owned (they are Qt children
    // of the strip's content).
    std::vector<QWidget*> widgets;

protected:
    // Each runs the base handler first (which leaves the event unaccepted), then its list.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A horizontal strip scrolls sideways with the ordinary (vertical) wheel as well.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const bool horizontal_;
};

}  // namespace qv
