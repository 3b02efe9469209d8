// The pixel-operation tests need FreeImage set up; no Qt application: QImage works without one,
// and the out-of-memory box only logs when there is none.
#include <qv/image_freeimage.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qv::image_freeimage::init();
    return RUN_ALL_TESTS();
}
