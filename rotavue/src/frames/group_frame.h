#pragma once
// The bevelled group frame of the main window's panels: a 9 x 9 image drawn by the nine-slice
// method, corners at their natural size and one-pixel strips stretched along the sides; the
// centre is never drawn, so the group shows what lies beneath.
#include <QImage>
#include <QPainter>

// Draws the frame of a widget of `width` x `height` with `image` (3-pixel corners and edges).
void draw_group_frame(QPainter& painter, int width, int height, const QImage& image);
