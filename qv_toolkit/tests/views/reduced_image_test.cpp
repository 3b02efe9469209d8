// Reducing an image by powers of two for drawing: block means, sizes at the edges, alpha.
#include <qv/widgets/reduced_image.h>

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(reduced_image, each_pixel_is_the_mean_of_its_block) {
    // 4 x 2: two 2 x 2 blocks, the left of black and white (mean 128 rounded), the right of
    // grey levels 10, 20, 30 and 41 (mean 25.25).
    QImage image(4, 2, QImage::Format_RGB32);
    const int levels[2][4] = {{0, 255, 10, 20}, {255, 0, 30, 41}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, qRgb(levels[y][x], levels[y][x], 255 - levels[y][x]));
    const QImage half = qv::reduced_image(image, 1);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.format(), QImage::Format_RGB32);
    EXPECT_EQ(half.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(half.pixelColor(1, 0), QColor(25, 25, 230));
}

TEST(reduced_image, sizes_round_down_and_never_vanish) {
    struct size_case {
        QSize source;
        int halvings;
        QSize reduced;
    };
    const std::vector<size_case> cases = {
        {{6000, 4000}, 2, {1500, 1000}}, {{5, 3}, 1, {2, 1}}, {{7, 7}, 2, {1, 1}},
        {{1, 1}, 3, {1, 1}},             {{100, 2}, 3, {12, 1}}, {{640, 480}, 6, {10, 7}},
        {{64, 64}, 0, {64, 64}},
    };
    for (const size_case& c : cases) {
        QImage image(c.source, QImage::Format_ARGB32);
        image.fill(QColor(40, 90, 160));
        const QImage reduced = qv::reduced_image(image, c.halvings);
        EXPECT_EQ(reduced.size(), c.reduced) << c.source.width() << " x " << c.source.height() << " / 2^" << c.halvings;
        EXPECT_EQ(reduced.pixelColor(reduced.width() - 1, reduced.height() - 1), QColor(40, 90, 160))
            << c.source.width() << " x " << c.source.height();
    }
    EXPECT_TRUE(qv::reduced_image(QImage(), 2).isNull());
}

TEST(reduced_image, transparent_pixels_lend_no_colour) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255, 255));
    image.setPixelColor(0, 0, QColor(255, 0, 0, 0));  // invisible red
    const QImage half = qv::reduced_image(image, 1);
    EXPECT_EQ(half.format(), QImage::Format_ARGB32_Premultiplied);
    const QColor mean = half.pixelColor(0, 0);
    EXPECT_EQ(mean.red(), 0);
    EXPECT_EQ(mean.blue(), 255);
    EXPECT_NEAR(mean.alpha(), 191, 1);
}

TEST(reduced_image, large_reductions_run_in_passes_and_keep_the_mean) {
    // 256 x 256 with columns from 0 to 255: every reduction keeps the mean of 127.5 across,
    // and 2^8 blocks (more than one pass) leave one pixel of it.
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(x, x, x));
    const QImage one = qv::reduced_image(image, 8);
    ASSERT_EQ(one.size(), QSize(1, 1));
    EXPECT_NEAR(qRed(one.pixel(0, 0)), 128, 1);
    const QImage sixteen = qv::reduced_image(image, 4);
    EXPECT_EQ(qRed(sixteen.pixel(0, 0)), 8) << "the mean of 0 to 15";
    EXPECT_EQ(qRed(sixteen.pixel(15, 15)), 248);
}

}  // namespace
