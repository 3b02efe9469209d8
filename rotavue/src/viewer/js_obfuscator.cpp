#include "viewer/js_obfuscator.h"

#include <stk/parser.h>
#include <stk/text.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Only the first occurrence counts. The marker is not copied to the output, and everything in
// front of it is left as it is.
constexpr std::string_view marker = "/*OBF*/";

// These are compared with token.rule. filler, identifier and data are the three rules tail_parser
// adds, in that order, and any other token goes to the default branch of the rewrite.
enum token_kind { unknown = 0, filler = 1, identifier = 2, data = 3 };

bool is_filler_byte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_identifier_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_identifier_byte(char c) {
    return is_identifier_start(c) || (c >= '0' && c <= '9');
}

// The parser is built on the first call and kept for all later ones. Each rule returns how many
// bytes it matches at `at`, and 0 means no match. The filler rule takes a whole run, so "\r\n    "
// is one token and becomes one blank.
const stk::parser& tail_parser() {
    static const stk::parser parser = [] {
        stk::parser p;
        p.add_rule(
            [](char* at, std::uint64_t left) -> std::uint64_t {
                std::uint64_t n = 0;
                while (n < left && is_filler_byte(at[n]))
                    ++n;
                return n;
            },
            "filler");
        p.add_rule(
            [](char* at, std::uint64_t left) -> std::uint64_t {
                if (!is_identifier_start(at[0]))
                    return 0;
                std::uint64_t n = 1;
                while (n < left && is_identifier_byte(at[n]))
                    ++n;
                return n;
            },
            "identifier");
        // A data span runs from a begin mark to the first end mark after it, both marks included.
        // A begin mark with no end mark behind it matches nothing here, so it ends up in the
        // default branch, which throws.
        p.add_rule(
            [](char* at, std::uint64_t left) -> std::uint64_t {
                if (at[0] != js_data_begin)
                    return 0;
                const auto* end = std::find(at + 1, at + left, js_data_end);
                return end == at + left ? 0 : static_cast<std::uint64_t>(end - at) + 1;
            },
            "data");
        return p;
    }();
    return parser;
}

[[noreturn]] void fail() {
    throw std::logic_error("js obfuscator failed");
}

// Keeps the bytes '0' to '9' only, so "-12" gives "12".
std::string digits_only(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

bool is_identifier(const stk::parser::token& token, std::string_view text) {
    return token.rule == identifier && token.text == text;
}

// Names to rename: every identifier beginning with the viewer prefix, and the name after "var"
// or "function" and white space.
std::map<std::string, std::string> collect_names(const std::vector<stk::parser::token>& tokens) {
    std::map<std::string, std::string> names;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const auto& token = tokens[k];
        if (token.rule == identifier && token.text.compare(0, 4, "qvrt") == 0) {
            names.emplace(token.text, std::string());
            continue;
        }
        if (k + 2 < tokens.size() && (is_identifier(token, "var") || is_identifier(token, "function")) &&
            tokens[k + 1].rule == filler && tokens[k + 2].rule == identifier)
            names.emplace(tokens[k + 2].text, std::string());
    }
    return names;
}

// Names beginning with "qv_" map to themselves and keep their name. Every other name becomes "a",
// then a digit string not drawn before in this call, then the suffix; since the suffix is the same
// for all, distinct digits give distinct names. For example, a draw of 4711 with suffix_number 3
// gives "a47113". A repeated draw is discarded and drawn again.
void give_new_names(std::map<std::string, std::string>& names, int suffix_number,
                    const std::function<long long()>& draw) {
    const std::string suffix = digits_only(int_to_string(suffix_number));
    if (suffix.empty())
        fail();
    std::set<std::string> used;
    for (auto& [old_name, new_name] : names) {
        if (old_name.compare(0, 3, "qv_") == 0) {
            new_name = old_name;
            continue;
        }
        for (;;) {
            std::string digits;
            append(digits, draw());
            digits = digits_only(digits);
            if (digits.empty())
                fail();
            if (used.insert(digits).second) {
                new_name = "a" + digits + suffix;
                break;
            }
        }
    }
}

}  // namespace

std::string js_protected(std::string_view data) {
    std::string marked;
    marked.reserve(data.size() + 2);
    marked += js_data_begin;
    marked += data;
    marked += js_data_end;
    return marked;
}

std::string js_without_data_marks(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == js_data_begin || c == js_data_end; }),
               text.end());
    return text;
}

std::string js_obfuscator(std::string text, int suffix_number) {
    // The seed is the current time in seconds, so runs started within the same second draw the
    // same sequence of digits.
    std::mt19937 generator(static_cast<std::mt19937::result_type>(std::time(nullptr)));
    // Each draw gives at most ten digits.
    std::uniform_int_distribution<long long> numbers(0, 2147483647);
    return js_obfuscator(std::move(text), suffix_number, [&] { return numbers(generator); });
}

std::string js_obfuscator(std::string text, int suffix_number, const std::function<long long()>& draw) {
    const std::size_t marker_at = text.find(marker);
    // Without a marker there is nothing of the viewer's own to rewrite.
    if (marker_at == std::string::npos)
        return text;
    // The tokens come from a copy of the text behind the marker.
    const std::vector<stk::parser::token> tokens = tail_parser().parse(text.substr(marker_at + marker.size()));
    std::map<std::string, std::string> names = collect_names(tokens);
    give_new_names(names, suffix_number, draw);

    std::string output;
    output.reserve(text.size());
    output.append(text, 0, marker_at);
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const auto& token = tokens[k];
        switch (token.rule) {
        case filler:
            output += ' ';
            break;
        case data:
            // Drops the first and last byte, which are the two marks: a begin mark, "abc" and an
            // end mark give "abc".
            output.append(token.text, 1, token.text.size() - 2);
            break;
        case identifier: {
            const auto renamed = names.find(token.text);
            // The "i" of a regular expression literal such as /iPhone/i.test(...) is a flag.
            const bool regex_flag = token.text == "i" && k > 0 && k + 1 < tokens.size() &&
                                    tokens[k - 1].text == "/" && tokens[k + 1].text == ".";
            // `||` binds tighter than `?:`, so an unmapped identifier or a regex flag keeps its
            // text, and only mapped names are replaced.
            output += renamed == names.end() || regex_flag ? token.text : renamed->second;
            break;
        }
        default:
            // A data mark that stands outside any data span throws here instead of being copied to
            // the output.
            if (token.text[0] == js_data_begin || token.text[0] == js_data_end)
                fail();
            output += token.text;
        }
    }
    return output;
}
