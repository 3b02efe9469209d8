#include "viewer/js_obfuscator.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A generator that hands out the given numbers in order.
std::function<long long()> scripted(std::vector<long long> numbers) {
    // The counter lives in a shared_ptr so every copy of the returned function continues one
    // sequence. Once the list is used up, numbers.at throws std::out_of_range, so a case that
    // draws more numbers than it scripted fails.
    auto next = std::make_shared<std::size_t>(0);
    return [numbers, next] { return numbers.at((*next)++); };
}

// One table row: a label, the text after the marker, the suffix passed in, the numbers handed out
// in order, and the text expected in place of marker plus tail.
struct rule_case {
    const char* what;
    std::string tail;
    int suffix;
    std::vector<long long> draws;
    std::string expected;
};

// Lets googletest name a failing row by its label instead of dumping its bytes, some of which are
// control characters.
void PrintTo(const rule_case& c, std::ostream* os) {
    *os << c.what;
}

class JsObfuscatorRules : public testing::TestWithParam<rule_case> {};

TEST_P(JsObfuscatorRules, RewritesTheTail) {
    const rule_case& c = GetParam();
    // The head holds a tab, a double blank and a declared "a" to show that nothing in front of the
    // marker is folded or renamed.
    const std::string head = "head var a;\n\tkept  as is ";
    EXPECT_EQ(js_obfuscator(head + "/*OBF*/" + c.tail, c.suffix, scripted(c.draws)), head + c.expected);
}

// Each new name is "a", the draw, then the suffix. In the duplicate row the second draw 5 equals
// the first, so the third draw 9 is used and the result is a96. With suffix -42 the draw 17 gives
// a1742.
INSTANTIATE_TEST_SUITE_P(
    Table, JsObfuscatorRules,
    testing::Values(
        // Names in byte order draw in that order: "a" before "qvrt5_b".
        rule_case{"declaration and prefix", "var a = qvrt5_b;", 7, {815, 42}, "var a8157 = a427;"},
        rule_case{"white space folds to one blank", "x \t\r\n  y\n", 1, {}, "x y "},
        rule_case{"vertical tab and form feed are not white space", "x\v\fy", 1, {}, "x\v\fy"},
        rule_case{"prefix is case-sensitive, needs no number",
                  "qvrt3_x qvrt3_y qvrtfoo Qvrt3_x", 9, {1, 2, 3}, "a19 a29 a39 Qvrt3_x"},
        rule_case{"qv_ names keep theirs, qv does not",
                  "function qv_thing(){var qv;qv_thing(qv);}", 3, {4}, "function qv_thing(){var a43;qv_thing(a43);}"},
        rule_case{"anonymous functions and trailing var declare nothing",
                  "function(x){};function (y){};var", 3, {}, "function(x){};function (y){};var"},
        rule_case{"var with line break and tab before the name", "var\n\tx=function\tdraw(){};x.y=draw;", 3, {10, 20},
                  "var a203=function a103(){};a203.y=a103;"},
        rule_case{"the regular expression flag i stays before a dot",
                  "var i;/x/i.test(s);/x/i);a/i.b", 5, {6}, "var a65;/x/i.test(s);/x/a65);a/i.b"},
        rule_case{"a declared name is replaced inside strings too", "var w;s='w w.w';", 2, {8}, "var a82;s='a82 a82.a82';"},
        rule_case{"an empty tail gives the head alone", "", 1, {}, ""},
        rule_case{"a tail of white space becomes one blank", " \n\n ", 1, {}, " "},
        rule_case{"a second marker is ordinary text", "x/*OBF*/y", 1, {}, "x/*OBF*/y"},
        rule_case{"a negative suffix loses its sign", "qvrt1_a", -42, {17}, "a1742"},
        rule_case{"a digit string drawn twice is drawn again", "qvrt_a qvrt_b", 6, {5, 5, 9}, "a56 a96"},
        rule_case{"bytes above 0x7F pass as single bytes", "s='\xC3\xA9t\xC3\xA9';", 1, {}, "s='\xC3\xA9t\xC3\xA9';"},
        rule_case{"data between the marks passes unchanged, the marks are dropped",
                  std::string("var name='\x01var name  qvrt1_x\x02';"), 4, {3}, "var a34='var name  qvrt1_x';"}));

// A lone \x01 or \x02 must end the call with a std::logic_error carrying exactly this message; if
// the call returns, the case fails.
TEST(JsObfuscator, StrayDataMarkFails) {
    for (const std::string& tail : {std::string("a\x01" "b"), std::string("a\x02" "b")}) {
        try {
            js_obfuscator("/*OBF*/" + tail, 1, scripted({1, 2}));
            ADD_FAILURE() << "no error for a stray mark";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "js obfuscator failed");
        }
    }
}

// With no marker nothing is rewritten, so even the trailing newline survives. The two-argument
// call uses the default number source.
TEST(JsObfuscator, TextWithoutMarkerIsReturnedUnchanged) {
    EXPECT_EQ(js_obfuscator("var a = 1;\n", 1), "var a = 1;\n");
}

// The default source's digits are unknown, so the pattern fixes only the shape, the suffix 13 and
// the untouched qv_ call. The pairwise checks show that no two names got the same digits.
TEST(JsObfuscator, TimeSeededNamesAreAPlusDigitsPlusSuffix) {
    const std::string output = js_obfuscator("/*OBF*/var one;var two;qvrt12_three;qv_rotavue_init();", 13);
    const std::regex expected("var a([0-9]+)13;var a([0-9]+)13;a([0-9]+)13;qv_rotavue_init\\(\\);");
    std::smatch names;
    ASSERT_TRUE(std::regex_match(output, names, expected)) << output;
    EXPECT_NE(names[1], names[2]);
    EXPECT_NE(names[2], names[3]);
    EXPECT_NE(names[1], names[3]);
}

}  // namespace
