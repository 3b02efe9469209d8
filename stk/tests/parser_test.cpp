/*
 * Tests stk::parser. At each position it tries its matchers in the order added, and a token
 * records the 1-based index of the first one returning a non-zero length, or 0 for a single
 * unmatched byte.
 */
#include <stk/parser.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using tokens = std::vector<std::pair<int, std::string>>;

// A matcher for the longest run of characters that satisfy `in_run`.
stk::parser::matcher_function run_of(std::function<bool(unsigned char)> in_run) {
    // A matcher gets the current byte and the count remaining and returns a match length, 0 for
    // none. The unsigned char cast keeps negative chars out of the <cctype> calls, where they are
    // undefined.
    return [in_run](char* at, std::uint64_t left) {
        std::uint64_t n = 0;
        while (n < left && in_run(static_cast<unsigned char>(at[n])))
            ++n;
        return n;
    };
}

const auto letters = run_of([](unsigned char c) { return std::isalpha(c) != 0; });
const auto letters_and_digits = run_of([](unsigned char c) { return std::isalnum(c) != 0; });
const auto blanks = run_of([](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });

// Checks that the tokens joined give the input back before reducing them to (rule, text) pairs.
tokens parse(const stk::parser& p, const std::string& text) {
    tokens out;
    std::string joined;
    for (const stk::parser::token& t : p.parse(text)) {
        out.emplace_back(t.rule, t.text);
        joined += t.text;
    }
    EXPECT_EQ(joined, text) << "the tokens must give the text back";
    return out;
}

// Traced: in "a1", letters wins at 'a' though the second rule would take "a1", so '1' goes to rule
// 2. A matcher returning left + 10 on "abc" is cut to three bytes, and é's two bytes each become a
// rule-0 token.
TEST(Parser, Rules) {
    struct Case {
        const char* what;
        std::vector<stk::parser::matcher_function> rules;
        std::string text;
        tokens expected;
    };
    const Case cases[] = {
        {"no rules: one token per character", {}, "ab", {{0, "a"}, {0, "b"}}},
        {"empty text", {letters}, "", {}},
        {"first matching rule wins, even if a later one matches more",
         {letters, letters_and_digits},
         "a1",
         {{1, "a"}, {2, "1"}}},
        {"unmatched characters are separate rule-0 tokens",
         {letters},
         "x+-y",
         {{1, "x"}, {0, "+"}, {0, "-"}, {1, "y"}}},
        {"filler and identifier rules",
         {blanks, letters_and_digits},
         "var  x=1;\n\tf(x)",
         {{2, "var"}, {1, "  "}, {2, "x"}, {0, "="}, {2, "1"}, {0, ";"}, {1, "\n\t"}, {2, "f"}, {0, "("}, {2, "x"},
          {0, ")"}}},
        {"multi-byte UTF-8 becomes single bytes", {letters}, "a\xC3\xA9", {{1, "a"}, {0, "\xC3"}, {0, "\xA9"}}},
        {"an answer beyond the text is cut at its end",
         {[](char*, std::uint64_t left) { return left + 10; }},
         "abc",
         {{1, "abc"}}},
    };
    for (const Case& c : cases) {
        stk::parser p;
        for (const auto& rule : c.rules)
            p.add_rule(rule, "rule");
        EXPECT_EQ(parse(p, c.text), c.expected) << c.what;
    }
}

// Rule 0 is built in, and its matcher returns 0 even for a null pointer. The rule added from
// nullptr is never called on "ab", since letters matches first, but on "1" it is reached and
// throws.
TEST(Parser, RuleListAndEmptyMatcher) {
    stk::parser p;
    p.add_rule(letters, "word");
    ASSERT_EQ(p.rules().size(), 2u);
    EXPECT_EQ(p.rules()[0].name, "unknown");
    EXPECT_EQ(p.rules()[0].matcher(nullptr, 5), 0u);
    EXPECT_EQ(p.rules()[1].name, "word");

    p.add_rule(nullptr, "empty");
    EXPECT_EQ(parse(p, "ab"), (tokens{{1, "ab"}}));  // the empty rule is never reached
    EXPECT_THROW(p.parse("1"), std::bad_function_call);
}

}  // namespace
