// The build version table and the information box on Ctrl+Shift+G.
#include "services_test_support.h"

#include <qv/services/app_info_box.h>
#include <qv/services/git_version.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using services_test::when_shown;

TEST(git_version, four_components_with_build_ids_one_line_each) {
    const auto versions = git_version::versions();
    // Exactly four components, each listed once, each with a seven-character lowercase hexadecimal
    // id and an optional "-dirty".
    ASSERT_EQ(versions.size(), 4u);
    const QRegularExpression id_form("^[0-9a-f]{7}(-dirty)?$");
    std::string expected;
    for (const char* component : {"application", "qv_infrastructure", "qv_toolkit", "stk"}) {
        ASSERT_EQ(versions.count(component), 1u) << component;
        const std::string& id = versions.at(component);
        EXPECT_TRUE(id_form.match(QString::fromStdString(id)).hasMatch()) << component << ": " << id;
        // The formatted text has one tab-separated line per component, in this alphabetical order,
        // each ending with a newline.
        expected += std::string("Component: ") + component + "\tVersion: " + id + "\n";
    }
    EXPECT_EQ(git_version::versions_formatted(), expected);
    // The single version is the application's id.
    EXPECT_EQ(git_version::version(), versions.at("application"));
}

TEST(application_information_box, ctrl_shift_g_shows_system_compiler_and_versions) {
    QWidget window;
    qv::application_information_box::install(&window);
    window.show();
    // The key click is sent to this window, so it is made active and the test waits until it is.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QString title;
    QString text;
    QWidget* parent = nullptr;
    const when_shown<QMessageBox> shown([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        parent = box.parentWidget();
        box.button(QMessageBox::Ok)->click();
    });
    QTest::keyClick(&window, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(shown.appeared());
    EXPECT_EQ(title, "Application Information");
    EXPECT_EQ(parent, &window);
    const QStringList lines = text.split('\n');
    // Three lines of system and compiler data come first, then a blank line, then the version
    // lines: at least 8 lines in all.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "OS: " + QSysInfo::prettyProductName());
    EXPECT_EQ(lines[1], "ABI: " + QSysInfo::buildAbi());
    // The compiler line names gcc with three version numbers, or clang with any version text.
    EXPECT_TRUE(QRegularExpression("^(gcc Version: \\d+\\.\\d+\\.\\d+|clang Version: .+)$").match(lines[2]).hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(text.endsWith("\n\n" + QString::fromStdString(git_version::versions_formatted())));
    // The box shows exactly the text that application_information_box::text returns.
    EXPECT_EQ(text, qv::application_information_box::text());
}

}  // namespace
