/*
 * Tests qv::message_box: prepare, which adds standard buttons and chooses the default, the dark
 * style sheet and window flags, plain-text display, and the static functions critical, question,
 * information and warning. Those functions run the box modally, so a test first arms on_next_box,
 * whose timer fires inside the modal loop, finds the visible box among the top-level widgets and
 * acts on it; click_caption presses a button by its text. The static tests check the
 * StandardButton returned, including Cancel when the run ends without a button.
 */
#include "widget_test_support.h"

#include <qv/widgets/message_box.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

using Box = QMessageBox;

// The standard buttons of `box` in the order the button box lists them, as one flag set.
Box::StandardButtons offered(const QMessageBox& box) {
    // Buttons with no standard role map to NoButton, which adds nothing to the set.
    Box::StandardButtons all;
    for (QAbstractButton* button : box.buttons())
        all |= box.standardButton(button);
    return all;
}

TEST(message_box, preparation_adds_buttons_and_picks_the_default) {
    struct prepare_case {
        const char* name;
        Box::StandardButtons buttons;
        Box::StandardButton default_button;
        Box::StandardButtons expected_buttons;
        Box::StandardButton expected_default;  // NoButton: none
    };
    // Without a default, prepare picks an accept-role button: Ok over Cancel, and Save over Open
    // because Save's flag 0x800 precedes Open's 0x2000; Yes and No have no accept role, so nothing
    // is picked. Qt's standard buttons run from Ok (0x400) to RestoreDefaults (0x8000000), so
    // 0x200 and 0x10000000 lie outside and yield no buttons.
    const std::vector<prepare_case> cases = {
        {"Ok, default Ok", Box::Ok, Box::Ok, Box::Ok, Box::Ok},
        {"Yes|No, default Yes", Box::Yes | Box::No, Box::Yes, Box::Yes | Box::No, Box::Yes},
        {"Yes|No, default No", Box::Yes | Box::No, Box::No, Box::Yes | Box::No, Box::No},
        {"default not offered", Box::Yes | Box::No, Box::Cancel, Box::Yes | Box::No, Box::NoButton},
        {"no default, no accept-role button", Box::Yes | Box::No, Box::NoButton, Box::Yes | Box::No, Box::NoButton},
        {"no default: the accept role wins", Box::Ok | Box::Cancel, Box::NoButton, Box::Ok | Box::Cancel, Box::Ok},
        {"no default: first accept-role button in flag order", Box::Save | Box::Open | Box::Cancel, Box::NoButton,
         Box::Save | Box::Open | Box::Cancel, Box::Save},
        {"flags outside the standard range add nothing",
         Box::StandardButtons(QFlag(0x200 | 0x10000000)), Box::NoButton, {}, Box::NoButton},
        {"the last standard button", Box::RestoreDefaults, Box::RestoreDefaults, Box::RestoreDefaults,
         Box::RestoreDefaults},
    };
    for (const auto& c : cases) {
        // Made with NoButton so only prepare adds buttons.
        qv::message_box box(Box::Question, "title", "text", Box::NoButton, nullptr);
        qv::message_box::prepare(box, c.buttons, c.default_button);
        EXPECT_EQ(offered(box), c.expected_buttons) << c.name;
        const Box::StandardButton actual_default =
            box.defaultButton() != nullptr ? box.standardButton(box.defaultButton()) : Box::NoButton;
        EXPECT_EQ(actual_default, c.expected_default) << c.name;
    }
}

TEST(message_box, dark_look) {
    qv::message_box box(Box::Critical, "Error", "text", Box::NoButton, nullptr);
    EXPECT_TRUE(box.styleSheet().startsWith("* {background-color: rgb(47,47,47);color: rgb(198,213,210); }"
                                            "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex;"));
    EXPECT_TRUE(box.styleSheet().endsWith("QAbstractButton::disabled{color:rgba(129,136,133,50%);}"));
    // 259 is 0x103: Qt::Dialog is 0x3 and MSWindowsFixedSizeDialogHint is 0x100, so both flags
    // must be set.
    EXPECT_EQ(int(box.windowFlags() & (Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)), 259);
    qv::message_box::prepare(box, Box::Ok, Box::Ok);
    // qt_msgboxex_icon_label is the object name Qt gives the message box's icon label; it is
    // looked up after prepare.
    auto* icon = box.findChild<QLabel*>("qt_msgboxex_icon_label");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->styleSheet(), "background: none; background-color: rgb(47,47,47); color: rgb(184,196,191);");
}

TEST(message_box, texts_are_shown_as_written) {
    // A file name that looks like markup must be shown as it is, not rendered or swallowed.
    const QString text = "Image can't be loaded: /photos/<b>spin</b> & <i>.jpg";
    qv::message_box box(Box::Critical, "Error", text, Box::NoButton, nullptr);
    // With plain text, markup characters such as < and & reach the label unchanged instead of
    // being rendered.
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
}

// Runs `action` on the next message box that opens (the static functions run it modally).
void on_next_box(std::function<void(QMessageBox&)> action) {
    // The timer has no parent and checks every 10 ms; it is stopped and scheduled for deletion
    // before action runs, so it cannot fire again while the action ends the modal loop. It must be
    // armed before calling the static function, since that call does not return until the box
    // closes.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box != nullptr && box->isVisible()) {
                poll->deleteLater();
                poll->stop();
                action(*box);
                return;
            }
        }
    });
    poll->start(10);
}

// Clicks the button of `box` whose caption is `caption`.
void click_caption(QMessageBox& box, const QString& caption) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == caption) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << qPrintable(caption);
    box.done(-1);
}

TEST(message_box, critical_error_with_ok) {
    QStringList captions;
    bool ok_is_default = false;
    on_next_box([&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Error");
        EXPECT_EQ(box.text(), "The output width is not a number.");
        ok_is_default = box.defaultButton() == box.button(Box::Ok);
        for (QAbstractButton* button : box.buttons())
            captions << button->text();
        box.button(Box::Ok)->click();
    });
    // The box must carry only Ok, as its default, and the clicked Ok is returned.
    EXPECT_EQ(qv::message_box::critical(nullptr, "Error", "The output width is not a number.", Box::Ok, Box::Ok),
              Box::Ok);
    EXPECT_EQ(captions.size(), 1);
    EXPECT_TRUE(ok_is_default);
}

TEST(message_box, custom_captions_return_standard_buttons) {
    struct caption_case {
        const char* name;
        std::function<Box::StandardButton()> run;
        QString click;
        Box::StandardButton expected;
    };
    QWidget parent;
    const auto four = [&parent] {
        return qv::message_box::question(&parent, "Replace", "Replace the file?", "Replace", "Skip", "Replace all",
                                         "Skip all", Box::Yes);
    };
    // The text arguments map in order to Yes and No, then Cancel for a third, or YesToAll and
    // NoToAll for a third and fourth; "&No" is Qt's own caption with its mnemonic ampersand.
    const std::vector<caption_case> cases = {
        {"two texts, yes", [&] { return qv::message_box::question(&parent, "t", "x", "Restart", "Later", Box::Yes); },
         "Restart", Box::Yes},
        {"two texts, no", [&] { return qv::message_box::question(&parent, "t", "x", "Restart", "Later", Box::Yes); },
         "Later", Box::No},
        {"three texts, cancel", [&] { return qv::message_box::question(nullptr, "t", "x", "A", "B", "C", Box::No); },
         "C", Box::Cancel},
        {"four texts, third", four, "Replace all", Box::YesToAll},
        {"four texts, fourth", four, "Skip all", Box::NoToAll},
        {"four texts, first", four, "Replace", Box::Yes},
        {"critical with texts", [&] { return qv::message_box::critical(nullptr, "t", "x", "Retry", "Give up", Box::No); },
         "Give up", Box::No},
        {"plain question", [&] { return qv::message_box::question(nullptr, "t", "x", Box::Yes | Box::No, Box::Yes); },
         "&No", Box::No},
    };
    for (const auto& c : cases) {
        // c is captured by reference; it stays valid because run() blocks until the armed action
        // has clicked.
        on_next_box([&c](QMessageBox& box) { click_caption(box, c.click); });
        EXPECT_EQ(c.run(), c.expected) << c.name;
    }
}

// Passing y, n, ya, na shows the four texts go to Yes, No, YesToAll and NoToAll, read back here in
// another order.
TEST(message_box, four_texts_caption_the_four_buttons) {
    QStringList captions;
    on_next_box([&](QMessageBox& box) {
        for (auto button : {Box::Yes, Box::YesToAll, Box::No, Box::NoToAll})
            captions << box.button(button)->text();
        box.button(Box::No)->click();
    });
    qv::message_box::question(nullptr, "t", "x", "y", "n", "ya", "na", Box::NoButton);
    EXPECT_EQ(captions, QStringList({"y", "ya", "n", "na"}));
}

TEST(message_box, a_run_ending_without_a_button_is_cancel) {
    using run_function = std::function<Box::StandardButton()>;
    const std::vector<run_function> runs = {
        [] { return qv::message_box::question(nullptr, "t", "x", Box::Yes | Box::No, Box::Yes); },
        [] { return qv::message_box::information(nullptr, "Info", "x", Box::Ok, Box::NoButton); },
        [] { return qv::message_box::warning(nullptr, "t", "x", Box::Ok, Box::Ok); },
    };
    for (const auto& run : runs) {
        // done(-1) ends the run with no button, which each of these three functions reports as
        // Cancel, even for a box offering only Ok.
        on_next_box([](QMessageBox& box) { box.done(-1); });
        EXPECT_EQ(run(), Box::Cancel);
    }
    // Closing the window takes Qt's escape button.
    on_next_box([](QMessageBox& box) { box.close(); });
    // For Yes|No Qt takes No as the escape button, so closing returns No, not Cancel.
    EXPECT_EQ(qv::message_box::question(nullptr, "t", "x", Box::Yes | Box::No, Box::Yes), Box::No);
}

TEST(message_box, a_parent_destroyed_while_the_box_is_open_ends_it_without_a_choice) {
    auto* parent = new QWidget;
    parent->show();
    // The action deletes the parent while the box runs modally; the static function must then
    // return Cancel.
    on_next_box([parent](QMessageBox&) { delete parent; });
    EXPECT_EQ(qv::message_box::question(parent, "Reset", "Remove all images?", Box::Yes | Box::No, Box::Yes),
              Box::Cancel);
}

}  // namespace
