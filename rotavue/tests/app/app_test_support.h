#pragma once
// Helpers of the main window's offscreen tests: the program's application object (kept until
// exit, as the stk Qt tests keep theirs), a settings store and cache folder of the program's
// own, emptied before every test, and acting on modal windows while they run.
#include <app/application.h>
#include <app/mainwindow.h>

#include <qv/services/message_handler.h>

#include <qt_wait.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace app_test {

// The settings store, cache and runtime folders live in a temporary folder for the whole
// program, removed when the tests have run.
class environment : public ::testing::Environment {
public:
    void SetUp() override {
        folder = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder->filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder->filePath("cache")));
        // A runtime folder of the user's own, as a login session gives one (CI runs without).
        QDir().mkpath(folder->filePath("runtime"));
        QFile::setPermissions(folder->filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->filePath("runtime")));
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Rotavue v2");
        static int argc = 1;
        static char name[] = "rotavue_app_tests";
        static char* argv[] = {name, nullptr};
        static auto* const app = new qv::application<MainWindow>(argc, argv);
        // As main does: Qt messages become prefixed lines on the captured streams.
        qv::install_qt_message_handler(true, false);
        (void)app;
    }
    void TearDown() override { folder.reset(); }

private:
    std::unique_ptr<QTemporaryDir> folder;
};

inline ::testing::Environment* const environment_registration =
    ::testing::AddGlobalTestEnvironment(new environment);

// Every test starts with an empty settings store.
class window_test : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings store;
        store.clear();
        store.sync();
    }
};

// A window test with a fresh temporary folder for its photographs.
class window_folder_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        ASSERT_TRUE(folder.isValid());
    }
    QString path(const QString& relative) const { return folder.filePath(relative); }
    QTemporaryDir folder;
};

using stk_test::wait_until;
using stk_test::when_shown;

// The option panel as a user fills it for an export: one row of `columns` photographs, the
// boxes 200 × 200 and 300 × 300, the name, and "Subfolder of images" as the location.
void fill_export_panel(MainWindow& window, int columns, const QString& name = QStringLiteral("ring"));

// Collects the file addresses that would be opened in the desktop's handler.
class url_catcher : public QObject {
    Q_OBJECT
public:
    url_catcher();
    ~url_catcher() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace app_test
