/*
 * Checks qv::image_simple at one, three and four bytes a pixel: how a picture with no pixels holds
 * its block, where the pixel data sits inside its block, what copies, assignment and moves do with
 * the pixels, and how a file is read into each layout. The load tests share a fixture that saves a
 * 2 × 1 PNG into a scratch directory before each test, so each of them reads the same two pixels.
 */
#include "fixtures.h"

#include <qv/image/image_simple.h>

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using grey_image = qv::image_simple<1, unsigned char>;
using rgb_image = qv::image_simple<3, unsigned char>;
using argb_image = qv::image_simple<4, unsigned char>;

// Pointers turned into integers so the tests can take their alignment and the distance between a
// block and its data.
std::uintptr_t address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// A 0 × 5 picture has no pixels and owns no block, and a copy of it keeps that; copy-assigning it
// over a 2 × 2 picture takes its 0 × 5 size yet leaves a block in place.
TEST(ImageSimple, ZeroPixelsOwnNoBlockUntilCopyAssigned) {
    const rgb_image empty(0, 5);
    EXPECT_EQ(empty.pixel_count(), 0);
    EXPECT_EQ(empty.block(), nullptr);
    EXPECT_EQ(empty.data(), nullptr);

    const rgb_image copied(empty);
    EXPECT_EQ(copied.block(), nullptr);
    EXPECT_EQ(copied.data(), nullptr);

    rgb_image assigned(2, 2);
    assigned = empty;
    EXPECT_EQ(assigned.pixel_count(), 0);
    EXPECT_EQ(assigned.width(), 0);
    EXPECT_EQ(assigned.height(), 5);
    EXPECT_NE(assigned.block(), nullptr);  // a 32-byte block
}

// The widths give rows that are and aren't multiples of 16 bytes; at a width of 3 the 9 pixels
// take 36 bytes, the data starts on a 16-byte boundary 1 to 16 bytes into its block, and
// block_slack reaches at least 16 bytes past the last pixel.
TEST(ImageSimple, DataIsAlignedWithSlackOnBothSides) {
    for (int width : {1, 3, 7, 16, 33}) {
        const argb_image image(width, 3);
        const std::uintptr_t data = address(image.data());
        const std::uintptr_t block = address(image.block());
        EXPECT_EQ(data % 16, 0u) << width;
        EXPECT_GE(data - block, 1u) << width;
        EXPECT_LE(data - block, 16u) << width;
        // At least 16 bytes remain after the last pixel.
        EXPECT_GE(block + std::uintptr_t(image.pixel_count()) * 4 + argb_image::block_slack,
                  data + std::uintptr_t(image.pixel_count()) * 4 + 16);
    }
}

// A copy gets pixels of its own, self-assignment keeps them, and a move takes the source's data
// pointer, leaving the source with no data and no pixels.
TEST(ImageSimple, CopiesAreDeepAndMovesHandTheBlockOver) {
    rgb_image source(2, 1);
    source.at(0, 0) = qv::pixel<3>{{1, 2, 3}};
    source.at(1, 0) = qv::pixel<3>{{4, 5, 6}};

    rgb_image copy(source);
    copy.at(0, 0)[0] = 99;
    EXPECT_EQ(source.at(0, 0)[0], 1);

    rgb_image assigned;
    assigned = source;
    EXPECT_EQ(assigned.at(1, 0), (qv::pixel<3>{{4, 5, 6}}));
    assigned = assigned;  // self-assignment keeps the pixels
    EXPECT_EQ(assigned.at(1, 0), (qv::pixel<3>{{4, 5, 6}}));

    const unsigned char* block = source.data();
    rgb_image moved(std::move(source));
    EXPECT_EQ(moved.data(), block);
    EXPECT_EQ(source.data(), nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(source.pixel_count(), 0);
}

class ImageSimpleLoad : public testing::Test {
protected:
    void SetUp() override {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(30, 60, 90, 255));
        image.setPixel(1, 0, qRgba(255, 255, 254, 255));
        ASSERT_TRUE(image.save(files.path("two.png")));
    }
    fixtures::scratch files;
};

// The grey layout keeps one byte a pixel, RGB the file's red, green and blue in that order, and
// the four-byte layout blue, green, red, then alpha.
TEST_F(ImageSimpleLoad, ConvertsEveryPixelToItsLayout) {
    const grey_image grey(files.path("two.png"), false, {});
    ASSERT_EQ(grey.pixel_count(), 2);
    EXPECT_EQ(grey.data()[0], 60);
    EXPECT_EQ(grey.data()[1], 254);

    const rgb_image rgb(files.path("two.png"), false, {});
    const unsigned char expected_rgb[] = {30, 60, 90, 255, 255, 254};
    EXPECT_TRUE(std::equal(expected_rgb, expected_rgb + 6, rgb.data()));

    const argb_image argb(files.path("two.png"), false, {});
    const unsigned char expected_bgra[] = {90, 60, 30, 255, 254, 255, 255, 255};
    EXPECT_TRUE(std::equal(expected_bgra, expected_bgra + 8, argb.data()));
}

// Spaces after the path are dropped; a missing file and one that isn't an image both give a
// picture with no pixels and no block.
TEST_F(ImageSimpleLoad, TrimsThePathAndLeavesUnreadableFilesEmpty) {
    const rgb_image padded(files.path("two.png") + "  ", false, {});
    EXPECT_EQ(padded.width(), 2);

    fixtures::write_file(files.path("text.png"), std::string("not an image"));
    for (const QString name : {"missing.png", "text.png"}) {
        const rgb_image empty(files.path(name), false, {});
        EXPECT_EQ(empty.pixel_count(), 0) << name.toStdString();
        EXPECT_EQ(empty.block(), nullptr);
    }
}

}  // namespace
