/*
 * Checks check_json_syntax on texts it must accept and on texts it must refuse, and for each
 * refusal the byte offset it reports. Raw line breaks and tabs inside strings, and backslashes
 * before characters that form no escape, are accepted; nesting exactly max_json_nesting deep
 * passes, and one level deeper fails at that depth.
 */
#include "bundle/json_syntax.h"

#include <gtest/gtest.h>

using namespace bundle;

TEST(JsonSyntax, AcceptsJsonAndTheLineBreaksOlderWritersLeftInStrings) {
    const char* cases[] = {
        "{}",
        " [ ] \n",
        R"({"a": [1, -2.5e3, 0, 0.25, 1E+2, true, false, null, "x\n\u00e9 \"q\" \\ \/"], "a": {}})",
        "\"just a string\"",
        "-0.1",
        "{\"html\": \"<p>line one\nline two\ttab</p>\"}",
        "{\"\xc3\xa9\": \"\xe6\x97\xa5\"}",
        // A backslash before a character that makes no escape: the other application's writer
        // escapes double quotes only, so its bundles hold Windows paths as they are.
        R"({"icon": "C:\users\dan\pin.png", "a": "\x \u12g4 \d"})",
    };
    for (const char* text : cases) {
        const json_syntax_error e = check_json_syntax(QByteArray(text));
        EXPECT_TRUE(e.ok()) << text << ": " << e.reason.toStdString() << " at " << e.offset;
    }
    // max_json_nesting opening brackets then as many closing ones: the deepest nesting allowed
    // must still pass.
    EXPECT_TRUE(check_json_syntax(QByteArray(max_json_nesting, '[') + QByteArray(max_json_nesting, ']')).ok());
}

TEST(JsonSyntax, SaysWhereATextStopsBeingJson) {
    const struct {
        QByteArray text;
        int offset;
    } cases[] = {
        {"", 0},
        {"   ", 3},
        {"{", 1},
        {"{\"hotspots\": [{\"id\": 1", 22},
        {"{\"a\"}", 4},
        {"{\"a\": }", 6},
        {"{\"a\": 1,}", 8},
        {"[1,]", 3},
        {"[1 2]", 3},
        {"{} {}", 3},
        {"01", 1},
        {"1.", 2},
        {".5", 0},
        {"-", 1},
        {"1e", 2},
        {"tru", 0},
        {"NaN", 0},
        {"{'a': 1}", 1},
        {"\"abc", 4},
        {"\"ends in a backslash\\\"", 22},  // the quote is escaped: the string never ends
        {QByteArray(max_json_nesting + 1, '['), max_json_nesting},
    };
    // Each offset is where reading stops: in {"a"} the colon is expected at 4, where the brace
    // stands; in 01 the leading zero is a whole number, so 1 is where the second value would
    // start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const json_syntax_error e = check_json_syntax(c.text);
        EXPECT_FALSE(e.ok());
        EXPECT_EQ(e.offset, c.offset) << e.reason.toStdString();
    }
}
