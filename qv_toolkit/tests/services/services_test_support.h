#pragma once
// Helpers of the offscreen service tests: the program's QApplication (from the stk Qt tests'
// header), settings and cache folders of the test's own, acting on modal windows while they
// run, and noticing a request to quit.
#include "message_capture.h"

#include <qt_application.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace services_test {

using stk_test::wait_until;

// The settings store and the cache folder live in a temporary folder for the whole program,
// removed when the tests have run.
class private_folders : public ::testing::Environment {
public:
    void SetUp() override {
        folder = std::make_unique<QTemporaryDir>();
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Rotavue v2");
        // Where the program's settings are, as a user's home gives it (QSettings::setPath would move
        // Qt's files only, not where the settings store looks at them).
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder->filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder->filePath("cache")));
    }
    void TearDown() override { folder.reset(); }

private:
    std::unique_ptr<QTemporaryDir> folder;
};

inline ::testing::Environment* const private_folders_environment =
    ::testing::AddGlobalTestEnvironment(new private_folders);

using stk_test::when_shown;

// Whether QCoreApplication::quit() was called: a new event loop then returns -1 at once. The
// request is cleared again, so that later modal windows of the test program still run.
inline bool take_quit_request() {
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    const bool requested = probe.exec() == -1;
    if (requested) {
        // The application's own loop clears the request when it ends.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    return requested;
}

}  // namespace services_test
