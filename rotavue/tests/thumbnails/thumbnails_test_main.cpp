// The thumbnail tests run inside a QGuiApplication (made when the tests start, not when they are
// listed, and kept to the end: the offscreen platform leaves objects behind when destroyed).
#include <qv/image/image_freeimage.h>

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class qt_application : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "rotavue_thumbnails_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* const app = new QGuiApplication(argc, argv);
        static_cast<void>(app);
        qv::image_freeimage::init();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new qt_application);
    return RUN_ALL_TESTS();
}
