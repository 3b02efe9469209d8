// The pixel-operation tests need FreeImage set up; no Qt application: QImage works without one,
// and the out-of-memory box only logs when there is none.
#include <qv/image/image_freeimage.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The pools' threads run by then: death tests start the program afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qv::image_freeimage::init();
    return RUN_ALL_TESTS();
}
