#pragma once
// A rule-based tokenizer. Rules are asked in the order they were added; the first that matches
// at least one character at the current position makes the token. A character that no rule
// matches becomes a one-character token of rule 0, "unknown". The token texts joined in order
// give the input back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stk {

class parser {
public:
    // How many characters at `at` (of `left` to the end of the text) belong to the rule's kind
    // of token; 0 for no match. An answer above `left` counts as `left`.
    using matcher_function = std::function<std::uint64_t(char* at, std::uint64_t left)>;

    struct rule {
        matcher_function matcher;
        std::string name;
    };

    struct token {
        int rule = 0;  // the number of the rule that made it; 0 for an unmatched character
        std::string text;
    };

    parser();

    // Appends a rule; the first one added is rule 1.
    void add_rule(matcher_function matcher, std::string name);

    const std::vector<rule>& rules() const { return rules_; }

    // Calling a rule with an empty matcher throws std::bad_function_call.
    std::vector<token> parse(std::string text) const;

private:
    std::vector<rule> rules_;
};

}  // namespace stk
