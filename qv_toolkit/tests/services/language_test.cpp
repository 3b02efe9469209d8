// The language suffix from the settings or the system, and the restart question.
#include "services_test_support.h"

#include <qv/services/language.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>
#include <vector>

namespace {

using services_test::message_capture;
using services_test::take_quit_request;
using services_test::when_shown;

void store_language(const QVariant& value) {
    QSettings settings;
    if (value.isValid())
        settings.setValue("lang", value);
    else
        settings.remove("lang");
}

TEST(language, suffix_from_the_stored_value_or_the_system) {
    struct suffix_case {
        const char* stored;
        QLocale::Language system;
        const char* expected;
    };
    const std::vector<suffix_case> cases = {
        {"de", QLocale::English, "de"},
        {"en", QLocale::German, "en"},
        {"kr", QLocale::German, "kr"},  // known, though not a supported language
        {"", QLocale::German, "de"},
        {"", QLocale::English, "en"},
        {"", QLocale::Korean, "en"},
        {"", QLocale::French, "en"},
        {"fr", QLocale::German, "de"},  // unknown stored values are ignored
        {"../../x", QLocale::English, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::language_suffix_for(c.stored, c.system), c.expected)
            << "stored \"" << c.stored << "\", system " << QLocale::languageToString(c.system).toStdString();
}

TEST(language, get_language_suffix_reads_the_settings_key) {
    const QString system_suffix = qv::language_suffix_for("", QLocale::system().language());
    store_language("de");
    EXPECT_EQ(qv::get_language_suffix("lang"), "de");
    store_language("");
    EXPECT_EQ(qv::get_language_suffix("lang"), system_suffix);
    {
        message_capture log;
        store_language("de/../../etc");
        EXPECT_EQ(qv::get_language_suffix("lang"), system_suffix);
        EXPECT_TRUE(log.has(QtWarningMsg, "Ignoring unknown language \"de/../../etc\""));
    }
    store_language(QVariant());
    EXPECT_EQ(qv::get_language_suffix("lang"), system_suffix);
}

TEST(language, no_question_while_the_language_in_use_is_the_stored_one) {
    store_language("de");
    const when_shown<QMessageBox> box([](QMessageBox& box) { box.reject(); });
    qv::ask_for_application_restart_if_language_changed(nullptr, "de");
    EXPECT_FALSE(box.appeared());
    EXPECT_FALSE(take_quit_request());
    store_language(QVariant());
}

TEST(language, a_changed_language_offers_to_quit_and_only_quit_now_quits) {
    store_language("de");
    struct answer_case {
        const char* what;
        QMessageBox::StandardButton button;  // NoButton: the box is closed
        bool quits;
    };
    const std::vector<answer_case> cases = {
        {"Continue working", QMessageBox::Yes, false},
        {"closed", QMessageBox::NoButton, false},
        {"Quit now", QMessageBox::No, true},
    };
    for (const auto& c : cases) {
        QString title, text, yes, no;
        bool yes_is_default = false;
        const when_shown<QMessageBox> box([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            yes = box.button(QMessageBox::Yes)->text();
            no = box.button(QMessageBox::No)->text();
            yes_is_default = static_cast<QAbstractButton*>(box.defaultButton()) == box.button(QMessageBox::Yes);
            if (c.button == QMessageBox::NoButton)
                box.reject();
            else
                box.button(c.button)->click();
        });
        qv::ask_for_application_restart_if_language_changed(nullptr, "en");
        ASSERT_TRUE(box.appeared()) << c.what;
        EXPECT_EQ(title, "Application language changed");
        EXPECT_EQ(text, "The application language has been changed.\n"
                        "The application needs to be restarted to use the new language.");
        EXPECT_EQ(yes, "Continue working");
        EXPECT_EQ(no, "Quit now");
        EXPECT_TRUE(yes_is_default);
        EXPECT_EQ(take_quit_request(), c.quits) << c.what;
    }
    store_language(QVariant());
}

}  // namespace
