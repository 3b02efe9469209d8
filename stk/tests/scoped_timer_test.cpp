/*
 * Tests the report that scoped_timer prints to stdout when it goes out of scope. The report is a
 * total line with the name, then one indented line per lap numbered from 0, then a closing "to
 * end" line, plus a GB/s rate when a byte count is given. The output is captured and matched line
 * by line against regexes in which # stands for a number.
 */
#include <stk/scoped_timer.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Matches a printed number, exponent forms included; a comma is not in the set, which the locale
// test relies on.
const char* const number = "([0-9.e+-]+)";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

template <typename Body>
std::vector<std::string> report_of(Body body) {
    ::testing::internal::CaptureStdout();
    body();
    return lines_of(::testing::internal::GetCapturedStdout());
}

// Copies pattern with each # replaced by the number group, so "# \t<- gamma" becomes "([0-9.e+-]+)
// \t<- gamma"; all other characters keep their regex meaning.
std::string re(const std::string& pattern) {
    std::string out;
    for (char c : pattern)
        out += c == '#' ? std::string(number) : std::string(1, c);
    return out;
}

TEST(ScopedTimer, LapsFollowTheTotalAndEndWithTheRest) {
    const auto lines = report_of([] {
        scoped_timer timer("gamma");
        timer.lap("calc gamma lut 8bit");
        timer.lap("apply lut");
    });
    EXPECT_THAT(lines, ElementsAre(MatchesRegex(re("# \t<- gamma")), MatchesRegex(re("  # \t<- 0 calc gamma lut 8bit")),
                                   MatchesRegex(re("  # \t<- 1 apply lut")), MatchesRegex(re("  # to end"))));
}

TEST(ScopedTimer, ReportShapes) {
    EXPECT_THAT(report_of([] { scoped_timer timer("resize"); }), ElementsAre(MatchesRegex(re("# \t<- resize"))));
    EXPECT_THAT(report_of([] { scoped_timer timer(""); }), ElementsAre(MatchesRegex(re("timer time: #"))));
    // false as the second argument silences the timer, laps included.
    EXPECT_THAT(report_of([] { scoped_timer timer("off", false); timer.lap("x"); }), ElementsAre());
    EXPECT_THAT(report_of([] {
                    scoped_timer timer("upscaling", true, 1u << 30);
                    // An empty lap name leaves only the lap index before the rate.
                    timer.lap("", 1 << 20);
                }),
                ElementsAre(MatchesRegex(re("# \t<- upscaling \t(#|inf) GB/s")), MatchesRegex(re("  # \t<- 0 \t(#|inf) GB/s")),
                            MatchesRegex(re("  # to end"))));
}

TEST(ScopedTimer, RateOfAnInstantBlockIsInfinite) {
    // Laps taken back to back mostly lie under a microsecond apart, and such a lap measures 0 and
    // prints the stream's infinity. A loaded machine may leave none that short: then there is
    // nothing to check, rather than a failure.
    const auto lines = report_of([] {
        scoped_timer timer("instant", true, 1);
        for (int i = 0; i < 1000; ++i)
            timer.lap("", 1);
    });
    int instant = 0;
    for (const auto& line : lines)
        if (line.rfind("  0 \t<- ", 0) == 0) {
            EXPECT_THAT(line, ::testing::EndsWith(" \tinf GB/s"));
            ++instant;
        }
    if (instant == 0)
        GTEST_SKIP() << "no lap measured under a microsecond";
}

TEST(ScopedTimer, NumbersIgnoreAGlobalDecimalCommaLocale) {
    std::locale previous;
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    const auto lines = report_of([] {
        scoped_timer timer("sleep");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    // The previous global locale is restored before asserting, so a failed assertion can't leave
    // later tests under de_DE.
    std::locale::global(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], MatchesRegex(re("[0-9]+\\.[0-9]+ \t<- sleep")));
}

}  // namespace
