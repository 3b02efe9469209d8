// The group frame against the frame images' grey values: corners at natural size, edges
// stretched, centre untouched, at several widget sizes; and the two images themselves.
#include <frames/group_frame.h>
#include <resources/app_resources.h>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Grey levels of ":/images/border.png" and ":/images/border_topflat.png", row by row.
const int border_rows[9][9] = {
    {80, 72, 65, 65, 65, 65, 65, 55, 41}, {72, 69, 59, 59, 59, 59, 59, 46, 32}, {65, 59, 47, 47, 47, 47, 47, 41, 29},
    {65, 59, 47, 47, 47, 47, 47, 41, 29}, {65, 59, 47, 47, 47, 47, 47, 41, 29}, {65, 59, 47, 47, 47, 47, 47, 41, 29},
    {54, 45, 40, 40, 40, 40, 40, 36, 26}, {40, 31, 28, 28, 28, 28, 28, 26, 24}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
const int topflat_rows[9][9] = {
    {65, 59, 47, 47, 47, 47, 47, 41, 29}, {65, 59, 47, 47, 47, 47, 47, 41, 29}, {65, 59, 47, 47, 47, 47, 47, 41, 29},
    {65, 59, 47, 47, 47, 47, 47, 41, 29}, {65, 59, 47, 47, 47, 47, 47, 41, 29}, {65, 59, 47, 47, 47, 47, 47, 41, 29},
    {54, 45, 40, 40, 40, 40, 40, 36, 26}, {40, 31, 28, 28, 28, 28, 28, 26, 24}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};

QImage image_of(const int (&rows)[9][9]) {
    QImage image(9, 9, QImage::Format_RGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            image.setPixel(x, y, qRgb(rows[y][x], rows[y][x], rows[y][x]));
    return image;
}

// The grey the frame should have at (x, y) of a w x h widget: corners and edges map back to
// the image, the centre keeps the background (-1).
int expected_grey(const int (&rows)[9][9], int x, int y, int w, int h) {
    const auto source = [](int p, int size) {
        if (p < 3)
            return p;
        if (p >= size - 3)
            return 6 + (p - (size - 3));
        return -1;  // a stretched strip: column / row 3
    };
    const int sx = source(x, w);
    const int sy = source(y, h);
    if (sx < 0 && sy < 0)
        return -1;
    return rows[sy < 0 ? 3 : sy][sx < 0 ? 3 : sx];
}

void expect_frame(const int (&rows)[9][9], int w, int h) {
    QImage target(w, h, QImage::Format_RGB32);
    target.fill(qRgb(200, 10, 10));
    {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        draw_group_frame(painter, w, h, image_of(rows));
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int grey = expected_grey(rows, x, y, w, h);
            const QRgb expected = grey < 0 ? qRgb(200, 10, 10) : qRgb(grey, grey, grey);
            ASSERT_EQ(target.pixel(x, y), expected) << w << " x " << h << " at " << x << ", " << y;
        }
    }
}

TEST(group_frame, corners_edges_and_untouched_centre_at_several_sizes) {
    for (const QSize size : {QSize(450, 91), QSize(225, 111), QSize(9, 9), QSize(7, 40)}) {
        expect_frame(border_rows, size.width(), size.height());
        expect_frame(topflat_rows, size.width(), size.height());
    }
}

TEST(group_frame, the_frame_images_hold_the_documented_greys) {
    init_app_resources();
    for (const auto& [path, rows] : {std::pair<const char*, const int (*)[9]>{":/images/border.png", border_rows},
                                     {":/images/border_topflat.png", topflat_rows}}) {
        const QImage image(QString::fromLatin1(path));
        ASSERT_EQ(image.size(), QSize(9, 9)) << path;
        EXPECT_FALSE(image.hasAlphaChannel()) << path;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(image.pixel(x, y), qRgb(rows[y][x], rows[y][x], rows[y][x])) << path << " " << x << "," << y;
    }
}

}  // namespace
