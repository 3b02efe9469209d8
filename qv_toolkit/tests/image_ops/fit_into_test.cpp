// qv::fit_into: the thumbnail box and the export's boxes take a picture's shape from it.
#include <qv/image/fit_into.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

struct fit_case {
    double width, height, max_width, max_height;
    int expected_width, expected_height;
};

TEST(FitInto, MeetsTheBoxOnTheSideThatLimitsAndTruncatesTheOther) {
    const fit_case cases[] = {
        {4000, 3000, 112, 80, 106, 80},  // narrower than the box: the height limits
        {6000, 2000, 112, 80, 112, 37},  // wider: the width limits
        {3000, 4000, 112, 80, 60, 80},   // portrait
        {224, 160, 112, 80, 112, 80},    // the box's own shape, larger
        {56, 40, 112, 80, 112, 80},      // smaller pictures are enlarged to the box
        {10000, 1, 112, 80, 112, 0},     // a sliver may truncate to nothing
        {4000, 3000, 1000.5, 666.9, 889, 666},  // box sides are truncated too
    };
    for (const fit_case& c : cases) {
        int w = -1, h = -1;
        qv::fit_into(c.width, c.height, c.max_width, c.max_height, w, h);
        EXPECT_EQ(w, c.expected_width) << c.width << " x " << c.height;
        EXPECT_EQ(h, c.expected_height) << c.width << " x " << c.height;
    }
}

TEST(FitInto, SizesWithoutAPositiveFiniteValueGiveNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const fit_case cases[] = {
        {0, 0, 112, 80, 0, 0},   {0, 100, 112, 80, 0, 0},  {100, 0, 112, 80, 0, 0},
        {-4, 3, 112, 80, 0, 0},  {nan, 3, 112, 80, 0, 0},  {4, inf, 112, 80, 0, 0},
        {4, 3, 0, 80, 0, 0},     {4, 3, 112, nan, 0, 0},   {4, 3, 1e12, 80, 0, 0},
    };
    for (const fit_case& c : cases) {
        int w = -1, h = -1;
        qv::fit_into(c.width, c.height, c.max_width, c.max_height, w, h);
        EXPECT_EQ(w, 0) << c.width << " x " << c.height << " into " << c.max_width << " x " << c.max_height;
        EXPECT_EQ(h, 0) << c.width << " x " << c.height << " into " << c.max_width << " x " << c.max_height;
    }
}

}  // namespace
