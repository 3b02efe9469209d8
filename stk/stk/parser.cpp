/*
 * Keeps the rules in a vector whose slot 0 is a placeholder that never matches. At each position,
 * parse asks the real rules in order and cuts one token, until the whole text is consumed.
 */
#include <stk/parser.h>

#include <utility>

namespace stk {

parser::parser() {
    rules_.push_back({[](char*, std::uint64_t) -> std::uint64_t { return 0; }, "unknown"});
}

void parser::add_rule(matcher_function matcher, std::string name) {
    rules_.push_back({std::move(matcher), std::move(name)});
}

std::vector<parser::token> parser::parse(std::string text) const {
    std::vector<token> tokens;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::uint64_t left = text.size() - position;
        int winner = 0;
        std::uint64_t length = 1;
        // Starting at 1 means the placeholder is never asked.
        for (std::size_t r = 1; r < rules_.size(); ++r) {
            const std::uint64_t matched = rules_[r].matcher(text.data() + position, left);
            if (matched > 0) {
                winner = static_cast<int>(r);
                // Clamping keeps substr and position inside the text.
                length = matched < left ? matched : left;
                break;
            }
        }
        tokens.push_back({winner, text.substr(position, length)});
        position += length;
    }
    return tokens;
}

}  // namespace stk
