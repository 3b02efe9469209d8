// The image tests run inside a QApplication (the out-of-memory box and the display profile need
// one). It is made when the tests start, not when they are only listed, and kept until the
// process ends: Qt's offscreen platform leaves objects behind when it is destroyed. Death tests
// re-run the binary instead of forking a process with Qt's threads.
#include <qv/image/image_freeimage.h>

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class qt_application : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "qv_image_tests";
        static char* argv[] = {name, nullptr};
        static QApplication* const app = new QApplication(argc, argv);
        static_cast<void>(app);
        qv::image_freeimage::init();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::AddGlobalTestEnvironment(new qt_application);
    return RUN_ALL_TESTS();
}
