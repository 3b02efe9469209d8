/*
 * Tests text_template. parse() removes %%name%% markers from the raw text and records, for each
 * marker, its name and the byte offset where it stood; the records stay in name order and may
 * repeat a name. fill() and the filling constructor insert values at those offsets. The parse
 * table pins down empty names, an unpaired last marker, lone percents and neighbouring markers.
 * The fill tests check that every occurrence gets its value, later offsets shift, filled names are
 * spent, inserted values are never scanned, and numbers are written without the numeric locale.
 */
#include "viewer/text_template.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Takes the raw text by value and moves it into the template, then parses at once, as every test
// expects.
text_template parsed(std::string raw) {
    text_template t(std::move(raw));
    t.parse();
    return t;
}

// Copies the positions into a vector so a whole expected list, in the container's own order, can
// be compared with one EXPECT_EQ.
std::vector<std::pair<std::string, std::uint64_t>> entries(const text_template& t) {
    return {t.positions.begin(), t.positions.end()};
}

struct parse_case {
    const char* raw;
    const char* text;
    std::vector<std::pair<std::string, std::uint64_t>> positions;
};

void PrintTo(const parse_case& c, std::ostream* os) {
    *os << '"' << c.raw << '"';
}

class TextTemplateParse : public testing::TestWithParam<parse_case> {};

TEST_P(TextTemplateParse, RemovesMarkersAndRecordsOffsets) {
    const text_template t = parsed(GetParam().raw);
    EXPECT_EQ(t.text, GetParam().text);
    EXPECT_EQ(entries(t), GetParam().positions);
}

// In "a%%x%%b%%y%%c" x is removed after "a" and y after "ab", giving offsets 1 and 2. In
// "%%b%%%%a%%" both offsets are 0 and a is listed before b, which shows the order is by name, not
// by position.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTemplateParse,
    testing::Values(parse_case{"no markers, 100% plain", "no markers, 100% plain", {}},
                    parse_case{"a%%x%%b%%y%%c", "abc", {{"x", 1}, {"y", 2}}},
                    parse_case{"%%x%%-%%x%%-%%x%%", "--", {{"x", 0}, {"x", 1}, {"x", 2}}},
                    parse_case{"a%%%%b", "ab", {{"", 1}}},                    // the empty name
                    parse_case{"a%%x%%b%%tail", "abtail", {{"x", 1}}},       // unpaired last marker
                    parse_case{"a%%x%%%b", "a%b", {{"x", 1}}},               // a lone percent stays
                    parse_case{"%%b%%%%a%%", "", {{"a", 0}, {"b", 0}}},      // neighbours share an offset
                    parse_case{"", "", {}}));

TEST(TextTemplateFill, RepeatedPlaceholdersAllReceiveTheValue) {
    text_template t = parsed("id=%%id%%;var qvrt%%id%%_a=qvrt%%id%%_b;");
    t.fill("id", 12u);
    EXPECT_EQ(t.text, "id=12;var qvrt12_a=qvrt12_b;");
}

TEST(TextTemplateFill, LongValueShiftsEveryLaterPosition) {
    const text_template prototype = parsed("[%%a%%|%%b%%|%%a%%|%%c%%]");
    const std::string long_value(5000, 'x');
    // The second "a" sits at offset 3 of "[|||]". It must end at 5004, behind the 5000-byte first
    // value and "|B|". Values of string, literal and int type are mixed in one call.
    const text_template filled(prototype, "a", long_value, "b", std::string("B"), "c", -7);
    EXPECT_EQ(filled.text, "[" + long_value + "|B|" + long_value + "|-7]");
    // The prototype is a value: filling a copy leaves it as it was.
    EXPECT_EQ(prototype.text, "[|||]");
    EXPECT_EQ(prototype.positions.size(), 4u);
}

TEST(TextTemplateFill, ResultDoesNotDependOnFillOrder) {
    const text_template prototype = parsed("<%%a%%><%%b%%><%%a%%>");
    // Both orders give the same text, so each insertion may move only the offsets that lie behind
    // it.
    const text_template ab(prototype, "a", "1", "b", "22");
    const text_template ba(prototype, "b", "22", "a", "1");
    EXPECT_EQ(ab.text, "<1><22><1>");
    EXPECT_EQ(ba.text, ab.text);
}

TEST(TextTemplateFill, MissingEmptyAndRepeatedNames) {
    text_template t = parsed("(%%a%%)(%%b%%)(%%unfilled%%)");
    // A name the template lacks is ignored, and an empty value still spends its name.
    t.fill("not_there", "zzz", "a", "", "b", "B");
    EXPECT_EQ(t.text, "()(B)()");
    // The unfilled name still points at its own place behind the inserted text.
    ASSERT_EQ(t.positions.count("unfilled"), 1u);
    // "unfilled" stood at 5 in "()()()" and moved by the one byte of "B" inserted in front of it.
    EXPECT_EQ(t.positions.find("unfilled")->second, 6u);
    // A filled name is spent: a second fill changes nothing.
    t.fill("b", "again", "unfilled", "U");
    EXPECT_EQ(t.text, "()(B)(U)");
}

TEST(TextTemplateFill, ValuesAreNeverScanned) {
    text_template t = parsed("%%a%%|%%b%%");
    // The first value contains marker text and percents that stay literal, and b still lands at
    // its own recorded place.
    t.fill("a", "%%b%% 50%%", "b", "ok");
    EXPECT_EQ(t.text, "%%b%% 50%%|ok");
}

TEST(TextTemplateFill, NeighbouringPlaceholdersPutTheLaterFillInFront) {
    // Both names hold offset 0. Filling "a" leaves "b" at 0, so "B" is inserted in front of "A".
    text_template t = parsed("%%a%%%%b%%.");
    t.fill("a", "A", "b", "B");
    EXPECT_EQ(t.text, "BA.");
}

TEST(TextTemplateFill, FormatsEveryValueTypeWithoutTheLocale) {
    // The numeric locale is saved and restored around the fill so a comma locale cannot leak into
    // later tests. Where de_DE.UTF-8 is missing, setlocale fails and the fill runs in the old
    // locale.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale, where the machine has it
    text_template t = parsed("%%u%% %%i%% %%t%% %%f%% %%h%% %%d%% %%c%% %%s%% %%z%%");
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int. The expectations show floats and doubles written with every digit of their exact
    // binary value, 2.0f as plain 2, and true as 1.
    t.fill("u", 4294967295u, "i", -2147483647 - 1, "t", true, "f", 0.1f, "h", 2.0f, "d", (1.0 / 24.0) * 1000.0, "c",
           "c-string", "s", std::string("h\xC3\xA9llo"), "z", 0);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(t.text, "4294967295 -2147483648 1 0.100000001490116119384765625 2 "
                      "41.66666666666666429819088079966604709625244140625 c-string h\xC3\xA9llo 0");
}

}  // namespace
