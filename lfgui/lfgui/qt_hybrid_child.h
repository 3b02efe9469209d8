#pragma once
// A child of lfgui::qt_hybrid placed by relative geometry: pixels plus fractions of the
// container's width W and height H. Fields left out are 0: no anchor shift, no minimum, no
// maximum (a maximum counts only when its pixel or fraction part is greater than 0).
//
//     lfgui::qt_hybrid_child close{button};
//     close.x_px = -32; close.x_rel = 1.0f;   // 32 px left of the right edge, at any width
//     close.y_px = 11; close.width_px = 23; close.height_px = 22;
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace lfgui {

struct qt_hybrid_child {
    // Not owned: the widget is a Qt child of the container. Guarded, so a child deleted
    // elsewhere is skipped instead of touched.
    QPointer<QWidget> widget;
    int x_px = 0, y_px = 0;
    float x_rel = 0, y_rel = 0;
    int width_px = 0, height_px = 0;
    float width_rel = 0, height_rel = 0;
    // Shift by a fraction of the child's own final size (-0.5 centres it on the position).
    float anchor_x = 0, anchor_y = 0;
    int min_width_px = 0, min_height_px = 0;
    float min_width_rel = 0, min_height_rel = 0;
    int max_width_px = 0, max_height_px = 0;
    float max_width_rel = 0, max_height_rel = 0;
};

// The child's rectangle in a container of W x H, in single precision with every conversion
// truncating toward zero; the maximum is applied after the minimum, so it wins.
QRect place(const qt_hybrid_child& child, int container_width, int container_height);

}  // namespace lfgui
