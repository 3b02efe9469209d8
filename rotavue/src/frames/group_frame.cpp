/*
 * Paints a frame of any size from a 9 × 9 image: 3-pixel corners copied as they are and single
 * middle rows or columns stretched along each edge; the inside is left unpainted.
 */
#include <frames/group_frame.h>

void draw_group_frame(QPainter& painter, int width, int height, const QImage& image) {
    const int w = width;
    const int h = height;
    // Corners at their natural size.
    painter.drawImage(QPoint(0, 0), image, QRect(0, 0, 3, 3));
    painter.drawImage(QPoint(w - 3, 0), image, QRect(6, 0, 3, 3));
    painter.drawImage(QPoint(0, h - 3), image, QRect(0, 6, 3, 3));
    painter.drawImage(QPoint(w - 3, h - 3), image, QRect(6, 6, 3, 3));
    // Edges: one-pixel strips stretched over each side.
    painter.drawImage(QRect(3, 0, w - 6, 3), image, QRect(3, 0, 1, 3));
    painter.drawImage(QRect(3, h - 3, w - 6, 3), image, QRect(3, 6, 1, 3));
    painter.drawImage(QRect(0, 3, 3, h - 6), image, QRect(0, 3, 3, 1));
    painter.drawImage(QRect(w - 3, 3, 3, h - 6), image, QRect(6, 3, 3, 1));
}
