#pragma once
// One QApplication for the whole test program, made before the first test (on the platform
// that ctest sets, offscreen). It is kept until the process ends: destroying it leaves Qt's
// offscreen platform plugin with a cycle of objects it never frees, which the leak checker of
// the sanitizer build would report against every test.
#include <QApplication>
#include <gtest/gtest.h>

namespace stk_test {

class qt_application : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "stk_qt_tests";
        static char* argv[] = {name, nullptr};
        // A test program that needs arguments of its own makes the application in its main.
        if (QCoreApplication::instance() != nullptr)
            return;
        static QApplication* const app = new QApplication(argc, argv);
        (void)app;
    }
};

inline ::testing::Environment* const qt_application_environment =
    ::testing::AddGlobalTestEnvironment(new qt_application);

}  // namespace stk_test

#include "qt_wait.h"
