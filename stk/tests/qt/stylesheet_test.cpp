/*
 * Tests stk::split, stk::split_to_vector and stk::qt::stylesheet. stk::split hands each
 * separator-delimited segment of a text to a callback, and stk::split_to_vector collects the
 * segments into strings. stk::qt::stylesheet parses a style sheet into a map from names to values
 * and writes it back sorted by name. segments_of gathers what split delivers, so whole results
 * compare at once.
 */
#include "qt_application.h"

#include <stk/qt/stylesheet.h>
#include <stk/split.h>

#include <QLabel>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> segments_of(const std::string& text, char separator, int max_splits) {
    std::vector<std::string> segments;
    stk::split(
        text, separator,
        [&segments](stk::array<const char>& segment) {
            // As delivered, a segment points into the text and is not owned.
            EXPECT_FALSE(segment.owned);
            segments.emplace_back(segment.data, segment.size);
        },
        max_splits);
    return segments;
}

struct split_case {
    const char* text;
    char separator;
    int max_splits;
    std::vector<std::string> segments;
};

TEST(Split, DeliversEverySegmentAndTheRest) {
    // An empty text gives no segments, and a separator at either end gives an empty segment there.
    // max_splits of 0 or -1 splits at every separator. A positive max_splits stops after that many
    // splits and hands over the rest whole: a:b:c:d with 2 gives a, b and c:d.
    const split_case cases[] = {
        {"a;b", ';', 0, {"a", "b"}},
        {"a;", ';', 0, {"a", ""}},
        {";a", ';', 0, {"", "a"}},
        {"", ';', 0, {}},
        {";", ';', 0, {"", ""}},
        {"a;;b", ';', -1, {"a", "", "b"}},
        {"abc", ';', 0, {"abc"}},
        {"a:b:c", ':', 1, {"a", "b:c"}},
        {"a:b:c:d", ':', 2, {"a", "b", "c:d"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segments_of(c.text, c.separator, c.max_splits), c.segments) << '"' << c.text << '"';
}

TEST(Split, ReleasesMemoryThatACallbackHandsOver) {
    std::vector<std::string> copies;
    stk::split("ab;cd", ';', [&copies](stk::array<const char>& segment) {
        char* copy = new char[segment.size];
        std::memcpy(copy, segment.data, segment.size);
        copies.emplace_back(copy, segment.size);
        segment.data = copy;
        segment.owned = true;  // the split deletes it; a leak or double free shows under the sanitizers
    });
    EXPECT_EQ(copies, (std::vector<std::string>{"ab", "cd"}));
}

TEST(Split, AnEmptyCallbackFailsAtTheFirstSegment) {
    // An empty callback throws only when a segment is delivered, so an empty text, which delivers
    // none, does not throw.
    EXPECT_THROW(stk::split("a", ';', stk::split_callback()), std::bad_function_call);
    EXPECT_NO_THROW(stk::split("", ';', stk::split_callback()));
}

TEST(SplitToVector, GivesOneEmptyStringForAnEmptyText) {
    // Unlike split, split_to_vector gives one empty string for an empty text.
    EXPECT_EQ(stk::split_to_vector("", ':'), (std::vector<std::string>{""}));
    EXPECT_EQ(stk::split_to_vector("a:b:c", ':', 1), (std::vector<std::string>{"a", "b:c"}));
    EXPECT_EQ(stk::split_to_vector("a;b;", ';'), (std::vector<std::string>{"a", "b", ""}));
}

TEST(Stylesheet, ParsesAndWritesDeclarations) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"", ""},
        {"color:red;;background:black;", "background:black;color:red;"},
        {"a:1;a:2;", "a:2;"},
        {"a:;:1;b:2", "b:2;"},
        {"novalue;c:3", "c:3;"},
        {" font-size : 16px;", " font-size : 16px;"},
        {"font:a:b;", "font:a:b;"},
        // Selectors are not recognised: the selector joins the first name.
        {"QLabel { color:red; }", "QLabel { color:red;"},
    };
    // Empty declarations are dropped, as are ones with no name, no value or no colon, and a
    // repeated name keeps its last value. A name is split from its value at the first colon only,
    // so font:a:b keeps a:b. Spaces stay part of the name and the value, and the output is sorted
    // by name.
    for (const auto& c : cases) {
        stk::qt::stylesheet sheet{QString::fromUtf8(c.text)};
        EXPECT_EQ(sheet.to_string(), c.written) << '"' << c.text << '"';
    }
}

TEST(Stylesheet, SetMergesIntoEarlierDeclarations) {
    stk::qt::stylesheet sheet{QStringLiteral("color:red;font-size:12px;")};
    sheet.set("font-size:16px;margin:0;");
    EXPECT_EQ(sheet.to_string(), "color:red;font-size:16px;margin:0;");
}

TEST(Stylesheet, WritesSelectorsInBraces) {
    stk::qt::stylesheet sheet{QStringLiteral("a:1;")};
    // data maps a selector to its declarations. The parsed declarations are written first, and the
    // QLabel block follows in braces, ending with a newline.
    sheet.data["QLabel"]["color"] = "red";
    sheet.data["QPushButton"];  // no properties: writes nothing
    EXPECT_EQ(sheet.to_string(), "a:1;QLabel{color:red;}\n");
}

TEST(Stylesheet, RoundTripsThroughAWidget) {
    QLabel label;
    const QString text = QStringLiteral("font-family:\"B\u00fccher\";color:#abcdef;");
    // apply writes the sheet to the widget, so the widget reads back the sorted form, and the
    // non-ASCII family name survives the round trip.
    stk::qt::stylesheet(text).apply(&label);
    EXPECT_EQ(label.styleSheet(), QStringLiteral("color:#abcdef;font-family:\"B\u00fccher\";"));
    EXPECT_EQ(stk::qt::stylesheet(label.styleSheet()).to_string(), stk::qt::stylesheet(text).to_string());
}

}  // namespace
