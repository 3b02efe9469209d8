/*
 * Checks the JSON reader against fixed expectations. It covers the whole-text entry point
 * interpret, the kind sniffing of get_type, and the lower-level interpret_* functions, which take
 * a character view and a position that they move past what they read. Results are compared as
 * value trees built with obj and arr, so member order and duplicate keys count. Further cases
 * cover the locale, reading back the writer's output, the nesting limit and bounds on cut-off
 * input.
 */
#include <stk/json_reader.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "json_values.h"
#include "locale_guard.h"

namespace {

using stk::json::interpret;
using stk::json::kind;
using stk::json::value;
using test_json::arr;
using test_json::obj;

// Each case gives a name, the input and the tree it must read as; in these cases malformed input
// still yields a value, often null or partial, rather than an error.
TEST(JsonReader, DocumentedBehaviours) {
    struct Case {
        const char* what;
        std::string text;
        value expected;
    };
    // Traced from the table: an unclosed object reads as an empty object, while an unclosed array
    // keeps 1 and 2. A key lacking its colon ends the object but keeps earlier members. An
    // unclosed string reads as empty, and text after the first value is ignored. "-" alone is
    // integer 0. Integers past the int64 range become doubles, and numbers past the double range
    // become infinities.
    const Case cases[] = {
        {"whitespace between all tokens", "{ \"a\" :\t1 ,\r\n \"b\" : [ 1 ,\n2 ] }\n",
         obj({{"a", 1}, {"b", arr({1, 2})}})},
        {"blanks inside a string stay", "[ \"a b\" ]", arr({"a b"})},
        {"a value starting with a single quote", "'a b'", value()},
        {"escaped quote is decoded", R"("a\"b")", value("a\"b")},
        {"duplicate keys in order", R"({"k":1,"k":2})", obj({{"k", 1}, {"k", 2}})},
        {"empty first key", R"({"":1})", obj({{"", 1}})},
        {"empty later key", R"({"a":1,"":2})", obj({{"a", 1}, {"", 2}})},
        {"missing member value", R"({"a":})", obj({{"a", value()}})},
        {"missing member value, then a sibling", R"([{"a":},1])", arr({obj({{"a", value()}}), 1})},
        {"unknown word in a nested array, then a sibling", "[[x],1]", arr({arr({value()}), 1})},
        {"a value running past its container is not read again", R"([{"":[},1])", arr({obj({{"", arr({value()})}})})},
        {"comma alone in an array", "[,]", arr({value()})},
        {"double", "1.5", value(1.5)},
        {"integer", "15", value(15)},
        {"minus alone", "-", value(0)},
        {"negative zero integer", "-0", value(0)},
        {"point first", ".5", value()},
        {"plus first", "+1", value()},
        {"exponent in an array", "[1.5e3]", arr({1500.0})},
        {"exponent without point", "[1E2,2e-1]", arr({100.0, 0.2})},
        {"int64 range", "[9223372036854775807,-9223372036854775808]",
         arr({std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()})},
        {"beyond int64 reads as double", "18446744073709551616", value(18446744073709551616.0)},
        {"beyond the double range", "[1e400,-1e400]",
         arr({std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})},
        {"true", "true", value(true)},
        {"false", "false", value(false)},
        {"null", "null", value()},
        {"nul", "nul", value()},
        {"tru", "tru", value()},
        {"closing brace inside a string", R"({"a":"}"})", obj({{"a", "}"}})},
        {"closing brace inside a string in an array", R"([{"a":"}"},2])", arr({obj({{"a", "}"}}), 2})},
        {"bracket inside a string", R"([["]"],"[",1])", arr({arr({"]"}), "[", 1})},
        {"text after the first value", R"({"a":1}{"b":2})", obj({{"a", 1}})},
        {"empty text", "", value()},
        {"whitespace only", " \r\n\t ", value()},
        {"unknown word", "xyz", value()},
        {"object without closing brace", R"({"a":1)", value(kind::object)},
        {"array without closing bracket", "[1,2", arr({1, 2})},
        {"string without closing quote", R"("abc)", value("")},
        {"string without closing quote in an array", R"(["abc)", arr({""})},
        {"key without colon ends the object", R"({"a":1,"b"2,"c":3})", obj({{"a", 1}})},
        {"nested", R"({"a":[1,{"b":null}],"c":"x"})", obj({{"a", arr({1, obj({{"b", value()}})})}, {"c", "x"}})},
        {"escapes", R"("\u00e9\ud83d\ude00\n\t\/\\\b\f\r")", value("é😀\n\t/\\\b\f\r")},
        {"lone surrogate keeps three bytes", R"("\ud800x")", value("\xED\xA0\x80x")},
        {"unknown or short escape stays as written", R"("\q\u12")", value("\\q\\u12")},
        {"escaped key", R"({"a\"b\n":1})", obj({{"a\"b\n", 1}})},
        {"escaped NUL", R"("a\u0000b")", value(std::string("a\0b", 3))},
    };
    // interpret runs a second time only to build the failure message, printed as compact JSON
    // beside the expected tree.
    for (const Case& c : cases)
        EXPECT_EQ(interpret(c.text), c.expected)
            << c.what << ": got " << interpret(c.text).to_json(false) << ", want " << c.expected.to_json(false);
}

// get_type classifies a sample from its leading characters. The cases show that a leading space is
// passed over before '{' but a tab is not, and that '-' or a digit means integer while '+', '.'
// and the literal null mean null.
TEST(JsonReader, TypeDetection) {
    struct Case {
        const char* sample;
        kind expected;
    };
    const Case cases[] = {
        {"", kind::null},       {" \r\n", kind::null}, {" {", kind::object}, {"\t{", kind::null},
        {"[", kind::array},     {"\"", kind::string},  {"-", kind::integer}, {"7", kind::integer},
        {"true", kind::boolean}, {"false", kind::boolean}, {"fals", kind::null}, {"null", kind::null},
        {"+1", kind::null},     {".5", kind::null},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stk::json::get_type(c.sample), static_cast<std::uint8_t>(c.expected)) << "'" << c.sample << "'";
}

// In this text '{' is at index 0, '[' at 11, ']' at 22 and '}' at 23; the end argument is the
// index of the closing character, and position ends one past it.
TEST(JsonReader, LowerLevelFunctionsMoveThePosition) {
    std::string text = R"({"a":1,"b":[true,false]}tail)";
    stk::view<char> v{text.data(), text.size()};

    std::uint64_t position = 0;
    EXPECT_EQ(stk::json::interpret_object(v, position, 23), obj({{"a", 1}, {"b", arr({true, false})}}));
    EXPECT_EQ(position, 24u);

    position = 11;
    EXPECT_EQ(stk::json::interpret_array(v, position, 22), arr({true, false}));
    EXPECT_EQ(position, 23u);

    position = 12;
    // "true" spans 12 to 15, so position stops on the comma at 16; the increment skips it, and
    // "false" then runs from 17 to 21, leaving position at 22.
    EXPECT_EQ(stk::json::interpret_boolean(v, position), value(true));
    EXPECT_EQ(position, 16u);
    ++position;
    EXPECT_EQ(stk::json::interpret_boolean(v, position), value(false));
    EXPECT_EQ(position, 22u);

    position = 1;
    EXPECT_EQ(stk::json::interpret_string(v, position), value("a"));
    EXPECT_EQ(position, 4u);

    std::string numbers = "-12.5e1,7";
    stk::view<char> n{numbers.data(), numbers.size()};
    position = 0;
    // "-12.5e1" is -12.5 times 10, or -125.0; reading stops on the comma at index 7 without
    // consuming it.
    EXPECT_EQ(stk::json::interpret_number(n, position), value(-125.0));
    EXPECT_EQ(position, 7u);

    // An end index of 0 means the last character.
    std::string whole = R"({"x":2})";
    position = 0;
    EXPECT_EQ(stk::json::interpret_object(stk::view<char>{whole.data(), whole.size()}, position, 0), obj({{"x", 2}}));
}

// The German locale uses a decimal comma, so this shows that number reading does not follow the
// process locale; the test skips if the locale cannot be set.
TEST(JsonReader, NumbersIgnoreTheLocale) {
    locale_guard german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    EXPECT_EQ(interpret("[0.5,-2.25e2]"), arr({0.5, -225.0}));
}

// Every value the writer produces reads back equal, pretty or compact.
TEST(JsonReader, ReadsBackWhatTheWriterWrites) {
    // All 32 control bytes from 0x00 to 0x1F, NUL included, so the writer has to escape each one
    // and the reader has to decode each one.
    std::string all_controls;
    for (int c = 0; c < 0x20; ++c)
        all_controls += static_cast<char>(c);
    // Infinity is written as 1e400, which the reader turns back into infinity; the duplicate "k"
    // keys check that order and repeats survive the round trip.
    const value tricky = obj({
        {"quote\"back\\slash", "say \"hi\" \\ bye"},
        {"controls", all_controls},
        {"", "empty key"},
        {"utf8 Grüße", "€ 😀 \xED\xA0\x80 lone, \xED\xA0\x80\xED\xB0\x80 paired surrogates"},
        {"braces", "}{][,:"},
        {"numbers", arr({0, -1, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                         0.5, -2.25, 1e15, std::numeric_limits<double>::infinity(), true, false, value()})},
        {"nested", obj({{"deeper", obj({{"list", arr({obj({}), arr({}), ""})}})}})},
        {"k", 1},
        {"k", 2},
    });
    for (bool pretty : {true, false}) {
        // "%f" would apply only to a top-level double; these doubles are nested, so they get six
        // decimals, which read back exactly for 0.5, -2.25 and 1e15.
        const std::string text = tricky.to_json(pretty, 0, "%f");
        EXPECT_EQ(interpret(text), tricky) << text;
    }
}

TEST(JsonReader, NestingDepthIsBounded) {
    const auto nested = [](int depth, bool closed) {
        return std::string(static_cast<std::size_t>(depth), '[') +
               (closed ? std::string(static_cast<std::size_t>(depth), ']') : std::string());
    };
    // Follows the first element down while it is a non-empty array, returning the levels descended
    // and the kind where it stopped.
    const auto depth_of = [](value v) {
        int depth = 0;
        while (v.is(kind::array) && !v.elements().empty()) {
            // Copying the element first keeps v from being assigned from a reference into its own
            // element list.
            value inner = v.elements().front();
            v = inner;
            ++depth;
        }
        return std::make_pair(depth, v.type());
    };
    // max_depth containers read; the one below them reads as null
    EXPECT_EQ(depth_of(interpret(nested(stk::json::max_depth, true))),
              std::make_pair(stk::json::max_depth - 1, kind::array));
    // With exactly max_depth brackets the innermost array is empty, so the walk descends max_depth
    // - 1 levels; one more bracket makes the innermost read as null, ending the walk after
    // max_depth levels.
    EXPECT_EQ(depth_of(interpret(nested(stk::json::max_depth + 1, true))),
              std::make_pair(stk::json::max_depth, kind::null));
    // far deeper and unclosed: an answer, not a stack overflow
    EXPECT_TRUE(interpret(nested(20000, false)).is(kind::array));
    EXPECT_TRUE(interpret(std::string(20000, '{')).is(kind::object));
}

// Cut anywhere, a document still reads (the sanitizer build checks that nothing outside the
// text is touched); views over unterminated buffers are read only within their length.
TEST(JsonReader, TruncatedInputStaysInBounds) {
    const std::string document =
        R"({"hotspots":[{"id":1,"name":"n\"\\\u00e9","x":0.5,"req":true,"e":1.5e-3}],"images_hotspots":[[{"id":-2}],[]],"s":"\ud83d\ude00"})";
    // Lengths run from 0 to the full size inclusive; only the complete text must read as an
    // object, while the prefixes just have to return.
    for (std::size_t length = 0; length <= document.size(); ++length) {
        const value v = interpret(document.substr(0, length));
        if (length == document.size()) {
            EXPECT_TRUE(v.is(kind::object));
        }

        // the same prefix in a buffer with no terminator behind it
        std::vector<char> buffer(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(length));
        stk::view<char> view{buffer.data(), buffer.size()};
        // From every offset, including ones inside tokens, interpret_value must move position
        // forward, so a caller reading values in a loop cannot stall.
        for (std::uint64_t start = 0; start < length; ++start) {
            std::uint64_t position = start;
            (void)stk::json::interpret_value(view, position);
            EXPECT_GT(position, start);
        }
    }
}

}  // namespace
