/*
 * Pins the writer's exact bytes for pretty and compact output, its string escaping and its
 * locale-independent numbers. It then checks value semantics (deep copies, moves, lookup and
 * wrong-kind aborts) and make_json_object, which appends key and value pairs to an object.
 */
#include <stk/json.h>
#include <stk/json_builder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "json_values.h"
#include "locale_guard.h"

namespace {

using stk::json::kind;
using stk::json::value;
using test_json::arr;
using test_json::obj;

// Pretty output indents four spaces per level and keeps arrays on one line with ", ". A nested
// object's opening brace goes on its own line after its key. 2.5 is an element, so it gets six
// decimals whatever the format.
TEST(JsonWriter, WorkedExampleIsByteExact) {
    const value v = obj({{"a", 1}, {"b", arr({1, 2.5})}, {"c", obj({{"d", "x"}})}});
    EXPECT_EQ(v.to_json(true, 0, "%f"),
              "{\n"
              "    \"a\": 1,\n"
              "    \"b\": [1, 2.500000],\n"
              "    \"c\": \n"
              "    {\n"
              "        \"d\": \"x\"\n"
              "    }\n"
              "}");
    // In compact form the nested object still closes after four blanks while the top-level one
    // does not, as a golden case below also pins.
    EXPECT_EQ(v.to_json(false, 0, "%f"), "{\"a\":1,\"b\":[1,2.500000],\"c\":{\"d\":\"x\"    }}");
}

TEST(JsonWriter, GoldenBytes) {
    struct Case {
        const char* what;
        value v;
        bool pretty;
        int indent;
        const char* format;
        const char* expected;
    };
    // Traced from the cases: an empty object at indent 2 starts on a new line with eight blanks,
    // while an empty array is "[]" at any level. "%.2f" turns a top-level 0.125 into "0.12", but
    // members and elements ignore it. Infinities become ±1e400, past the double range so the
    // reader yields infinity again, and NaN becomes null.
    const Case cases[] = {
        {"empty object, pretty", value(kind::object), true, 0, "%f", "{\n}"},
        {"empty object, compact", value(kind::object), false, 0, "%f", "{}"},
        {"empty object, pretty, nested level", value(kind::object), true, 2, "%f", "\n        {\n        }"},
        {"empty array, pretty", value(kind::array), true, 0, "%f", "[]"},
        {"empty array, compact, nested level", value(kind::array), false, 3, "%f", "[]"},
        {"null", value(), true, 0, "%f", "null"},
        {"booleans", arr({true, false}), false, 0, "%f", "[true,false]"},
        {"integers", arr({0, -1, std::numeric_limits<std::int64_t>::min()}), true, 0, "%f",
         "[0, -1, -9223372036854775808]"},
        {"top-level double uses the caller's format", value(0.125), true, 0, "%.2f", "0.12"},
        {"a member double keeps six decimals", obj({{"x", 0.125}}), false, 0, "%.2f", "{\"x\":0.125000}"},
        {"an element double keeps six decimals", arr({0.125, obj({{"y", 2.5}})}), false, 0, "%.2f",
         "[0.125000,{\"y\":2.500000}]"},
        {"string with a quote", value("a\"b"), true, 0, "%f", "\"a\\\"b\""},
        {"string ending in quotes", value("x\"\"\""), true, 0, "%f", "\"x\\\"\\\"\\\"\""},
        {"plain UTF-8 unchanged", value("Grüße € 😀"), true, 0, "%f", "\"Grüße € 😀\""},
        {"duplicate keys, in order", obj({{"k", 1}, {"k", 2}}), false, 0, "%f", "{\"k\":1,\"k\":2}"},
        {"compact nested object carries its blanks", obj({{"o", obj({{"p", 1}})}}), false, 0, "%f",
         "{\"o\":{\"p\":1    }}"},
        {"pretty array of objects at indent 0", arr({obj({{"a", 1}}), obj({})}), true, 0, "%f",
         "[{\n    \"a\": 1\n}, {\n}]"},
        {"pretty array of objects at indent 1", obj({{"l", arr({obj({{"a", 1}}), 2})}}), true, 0, "%f",
         "{\n    \"l\": [\n    {\n        \"a\": 1\n    }, 2]\n}"},
        {"non-finite doubles", arr({std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()}),
         false, 0, "%f", "[1e400,-1e400,null]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.to_json(c.pretty, c.indent, c.format), c.expected) << c.what;
}

TEST(JsonWriter, EscapesAsRfc8259Requires) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"back\\slash", R"("back\\slash")"},
        {"line\nfeed\ttab\rcr\bbs\fff", R"("line\nfeed\ttab\rcr\bbs\fff")"},
        {std::string("nul\0one\x01us\x1f", 11), R"("nul\u0000one\u0001us\u001f")"},
        {"del\x7f", "\"del\x7f\""},
        {"\\\"", R"("\\\"")"},
        // a lone surrogate as the reader keeps it goes back to its escape
        {"\xED\xA0\x80|\xED\xBF\xBF", R"("\ud800|\udfff")"},
        // an encoded high and low surrogate side by side stay bytes: escaped they would merge
        {"\xED\xA0\x80\xED\xB0\x80\xED\xB0\x80", "\"\xED\xA0\x80\xED\xB0\x80\\udc00\""},
        // other bytes pass through, valid UTF-8 or not
        {"\xED\x9F\xBF\xFF", "\"\xED\x9F\xBF\xFF\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value(c.text).to_json(), c.expected);
        // keys are written the same way, so every written key reads back
        EXPECT_EQ(obj({{c.text, 1}}).to_json(false), std::string("{") + c.expected + ":1}");
    }
}

// Doubles keep a decimal point under a decimal-comma locale; in the size check below, 7 is the
// point plus the six decimals of "%f".
TEST(JsonWriter, NumbersIgnoreTheLocale) {
    locale_guard german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    EXPECT_EQ(obj({{"x", 0.5}}).to_json(false), "{\"x\":0.500000}");
    EXPECT_EQ(value(-1234.5).to_json(true, 0, "%.1f"), "-1234.5");
    // "%f" of a large double is longer than 100 characters and is written whole
    EXPECT_EQ(value(0x1p400).to_json().size(), 121u + 7u);  // 2^400 has 121 digits
}

// Growing the copy's list and replacing its name leave the original's two elements and "n" as they
// were, so changes to a copy do not reach the original.
TEST(JsonValue, CopiesDeeplyAndMovesOut) {
    value original = obj({{"list", arr({1, "two"})}, {"name", "n"}});
    value copy = original;
    copy.members()[0].second.push_back(value(3));
    copy.members()[1].second = value("changed");
    EXPECT_EQ(original.members()[0].second.elements().size(), 2u);
    EXPECT_EQ(original.members()[1].second.as_string(), "n");
    EXPECT_NE(copy, original);

    value moved = std::move(copy);
    EXPECT_EQ(moved.members().size(), 2u);
    EXPECT_TRUE(copy.is(kind::object));  // NOLINT(bugprone-use-after-move): the kind stays
    EXPECT_TRUE(copy.members().empty());
}

// A float is widened, so 0.1f compares equal to the widened float rather than to 0.1; a null C
// string gives an empty string.
TEST(JsonValue, KindsAndLookup) {
    EXPECT_EQ(value().type(), kind::null);
    EXPECT_EQ(static_cast<int>(value(kind::array).type()), 6);
    EXPECT_EQ(value(-1).as_integer(), -1);  // sign-extended
    EXPECT_EQ(value(0.1f).as_double(), static_cast<double>(0.1f));
    EXPECT_EQ(value(true).type(), kind::boolean);
    EXPECT_EQ(value(std::string("s")).type(), kind::string);
    EXPECT_EQ(value(static_cast<const char*>(nullptr)).as_string(), "");

    // find returns the first member with the key, or nullptr when the key is absent or the value
    // is not an object.
    const value o = obj({{"a", 1}, {"b", 2}, {"a", 3}});
    ASSERT_NE(o.find("a"), nullptr);
    EXPECT_EQ(o.find("a")->as_integer(), 1);  // the first of duplicates
    EXPECT_EQ(o.find("c"), nullptr);
    EXPECT_EQ(value(5).find("a"), nullptr);
}

// Both calls end the process with exit code 255 after printing text containing "failed at".
TEST(JsonValueDeath, WrongKindAccessIsACallerError) {
    EXPECT_EXIT(value(1).as_string(), testing::ExitedWithCode(255), "failed at");
    EXPECT_EXIT(value(kind::object).push_back(value(1)), testing::ExitedWithCode(255), "failed at");
}

// Keys and values alternate; each value becomes a value of the matching kind, and pairs are
// appended in argument order after existing members.
TEST(JsonBuilder, AppendsPairsInOrderWithTheirKinds) {
    value o(kind::object);
    const std::string x = "x";
    make_json_object(o, "a", 1, "b", true, "c", x);
    ASSERT_EQ(o.members().size(), 3u);
    EXPECT_EQ(o.members()[0], (stk::json::member{"a", value(1)}));
    EXPECT_EQ(o.members()[1], (stk::json::member{"b", value(true)}));
    EXPECT_EQ(o.members()[2], (stk::json::member{"c", value("x")}));

    make_json_object(o, "f", 0.5f, "g", 0.1f, "n", -1, "z", "plain");
    EXPECT_EQ(o.members()[3].second.as_double(), 0.5);
    // 0.1f widened is 0.10000000149011612, yet six-decimal output still prints 0.100000.
    EXPECT_EQ(o.members()[4].second.as_double(), 0.10000000149011612);
    EXPECT_EQ(o.members()[5].second.as_integer(), -1);
    EXPECT_EQ(o.members()[6].second.as_string(), "plain");
    EXPECT_EQ(o.to_json(false), "{\"a\":1,\"b\":true,\"c\":\"x\",\"f\":0.500000,\"g\":0.100000,\"n\":-1,\"z\":\"plain\"}");
}

// The first call stores a copy of list, so pushing 2 afterwards leaves the member at [1]; the
// second "k" is appended beside the first.
TEST(JsonBuilder, DuplicateKeysAndDeepCopies) {
    value list(kind::array);
    list.push_back(value(1));
    value o(kind::object);
    make_json_object(o, "k", list);
    make_json_object(o, "k", value("temporary"));
    list.push_back(value(2));
    EXPECT_EQ(o.to_json(false), "{\"k\":[1],\"k\":\"temporary\"}");
    EXPECT_EQ(list.elements().size(), 2u);
}

// The export's top-level object: eleven pairs in one call.
TEST(JsonBuilder, ElevenPairsOfMixedKinds) {
    value o(kind::object);
    make_json_object(o, "active_image_h", 0, "active_image_v", 1, "images_h", 24, "images_v", 2, "image_width", 800,
                     "image_height", 600, "image_suffix", std::string("jpg"), "output_width", 1600,
                     "output_height", 1200, "images_hotspots", value(kind::array), "icons", value(kind::object));
    ASSERT_EQ(o.members().size(), 11u);
    EXPECT_EQ(o.members()[6].second.as_string(), "jpg");
    EXPECT_EQ(o.members()[10].first, "icons");
    EXPECT_TRUE(o.members()[10].second.is(kind::object));
}

}  // namespace
