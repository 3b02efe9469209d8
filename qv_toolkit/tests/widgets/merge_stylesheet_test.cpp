/*
 * Checks qv::merge_stylesheet, which merges a text of CSS declarations into a widget's style sheet
 * and may also rewrite the caller's text, passed by reference. The cases show a key already in the
 * sheet, even inside a rule or as the end of a longer name, replaced where it stands, a new key
 * appended at the very end, and an old declaration without ';' ending at the end of the sheet or
 * at its rule's closing brace.
 */
#include <qv/widgets/merge_stylesheet.h>

#include <QWidget>

#include <gtest/gtest.h>
#include <vector>

namespace {

// Each case checks both the sheet and the caller's string afterwards, since the function may add a
// missing ';' to the latter.
TEST(merge_stylesheet, table) {
    struct merge_case {
        const char* name;
        QString sheet;
        QString declarations;
        QString expected_sheet;
        QString expected_declarations;  // the caller's text afterwards
    };
    const std::vector<merge_case> cases = {
        {"appended", "color:red;", "font-size:16px;", "color:red;font-size:16px;", "font-size:16px;"},
        {"replaced in place", "font-size:12px;color:red;", "font-size:16px;", "font-size:16px;color:red;",
         "font-size:16px;"},
        {"already there: unchanged", "color:red;font-size:16px;", "font-size:16px;", "color:red;font-size:16px;",
         "font-size:16px;"},
        {"missing ';' is added to the caller's text", "color:red;", "font-size:16px", "color:red;font-size:16px;",
         "font-size:16px;"},
        {"empty sheet", "", "margin:2px;", "margin:2px;", "margin:2px;"},
        {"appended after a rule's brace", "QLabel{color:red;}", "margin:2px;", "QLabel{color:red;}margin:2px;",
         "margin:2px;"},
        {"found inside a rule", "QLabel{margin:1px;color:red;}", "margin:2px;", "QLabel{margin:2px;color:red;}",
         "margin:2px;"},
        {"a key matches the end of a longer name", "font-size:12px;", "size:3px;", "font-size:3px;", "size:3px;"},
        {"several declarations", "border:none;margin:2px 2px 2px 2px;",
         "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);",
         "border:2px solid rgb(222,222,222);margin:0px 0px 0px 0px;",
         "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);"},
        {"an exact match drops the declarations merged before it", "a:1;b:2;", "a:9;b:2;", "a:1;b:2;", "a:9;b:2;"},
        {"an old declaration without ';' runs to the end", "color:red", "color:blue;", "color:blue;", "color:blue;"},
        {"an old declaration without ';' ends at its rule's brace", "QLabel{color:red}QFrame{margin:1px;}",
         "color:blue;", "QLabel{color:blue;}QFrame{margin:1px;}", "color:blue;"},
        {"a later rule's ';' is not the end of an unclosed declaration", "QLabel{color:red}QFrame{margin:1px;}",
         "margin:2px;", "QLabel{color:red}QFrame{margin:2px;}", "margin:2px;"},
    };
    for (const auto& c : cases) {
        // A fresh widget per case so no sheet carries over.
        QWidget widget;
        widget.setStyleSheet(c.sheet);
        QString declarations = c.declarations;
        qv::merge_stylesheet(&widget, declarations);
        EXPECT_EQ(widget.styleSheet(), c.expected_sheet) << c.name;
        EXPECT_EQ(declarations, c.expected_declarations) << c.name;
    }
}

// An empty text changes neither the sheet, even though its declaration lacks ';', nor the caller's
// string, which gets no ';' added.
TEST(merge_stylesheet, empty_text_leaves_the_widget_alone) {
    QWidget widget;
    widget.setStyleSheet("color:red");
    QString nothing;
    qv::merge_stylesheet(&widget, nothing);
    EXPECT_EQ(widget.styleSheet(), "color:red");
    EXPECT_TRUE(nothing.isEmpty());
}

}  // namespace
