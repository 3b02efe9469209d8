// The image tests run inside a QApplication (the out-of-memory box and the display profile need
// one); death tests re-run the binary instead of forking a process with Qt's threads.
#include <qv/image_freeimage.h>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QApplication app(argc, argv);
    qv::image_freeimage::init();
    return RUN_ALL_TESTS();
}
