// The fatal reports end the process, so each case runs as a death test in a child process and
// compares the exact text on standard error.
#include <stk/assert.h>
#include <stk/exception.h>
#include <stk/stacktrace.h>
#include <stk/thread.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/mman.h>

namespace {

using ::testing::Eq;
using ::testing::ExitedWithCode;

class FatalReport : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

bool signal_wrapper_installed(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == &stk::stacktrace::signal_handler_wrapper;
}

TEST_F(FatalReport, PassingCheckWritesNothingAndCreatesNoRecord) {
    EXPECT_EXIT(
        {
            STK_ASSERT(1 + 1 == 2);
            stk::assert_handler::check(true, "file", 1, "f()", "x");
            std::exit(signal_wrapper_installed(SIGTERM) ? 1 : 0);
        },
        ExitedWithCode(0), Eq(""));
}

TEST_F(FatalReport, FailedAssertionWithoutFrames) {
    EXPECT_EXIT(stk::assert_handler::check(false, "../stk/stk/misc", 230, "f()", "x"), ExitedWithCode(255),
                Eq("assert \"x\" failed at ../stk/stk/misc:230 in f()\nStacktrace is empty\n\n\n"));
}

TEST_F(FatalReport, MacroPassesSourcePositionFunctionAndExpression) {
    const int line = __LINE__ + 1;
    auto fail = [] { STK_ASSERT(2 < 1 && "two"); };
    const std::string expected = std::string("assert \"2 < 1 && \"two\"\" failed at ") + __FILE__ + ":" +
                                 std::to_string(line) + " in ";
    EXPECT_EXIT(fail(), ExitedWithCode(255), ::testing::StartsWith(expected));
}

TEST_F(FatalReport, OpenFramesAreListedNewestFirst) {
    auto fail = [] {
        stk::stacktrace_scope outer("a.cpp", 10, "void a()");
        stk::stacktrace_scope middle("b.cpp", 20, "void b()");
        stk::stacktrace_scope inner("c.cpp", 30, "int c(int)");
        stk::assert_handler::check(false, "c.cpp", 31, "int c(int)", "ok");
    };
    EXPECT_EXIT(fail(), ExitedWithCode(255),
                Eq("assert \"ok\" failed at c.cpp:31 in int c(int)\n"
                   "Printing stacktrace with size 3:\n"
                   "2: c.cpp:30: int c(int)\n"
                   "1: b.cpp:20: void b()\n"
                   "0: a.cpp:10: void a()\n"
                   "\n\n"));
}

TEST_F(FatalReport, ExceptionReportsTwice) {
    EXPECT_EXIT(stk::exception("M"), ExitedWithCode(255),
                Eq("M\nStacktrace is empty\n\n\nM\nStacktrace is empty\n\n\n"));
}

TEST_F(FatalReport, SegmentationFaultIsReported) {
    auto crash = [] {
        stk::stacktrace_scope scope("main.cpp", 5, "int main()");
        // A page without access rights: a real fault that no sanitizer reports first.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(page, MAP_FAILED);
        *static_cast<volatile int*>(page) = 1;
    };
    EXPECT_EXIT(crash(), ExitedWithCode(255),
                Eq("ERROR: received signal SIGSEGV\nPrinting stacktrace with size 1:\n0: main.cpp:5: int main()\n\n"));
}

TEST_F(FatalReport, RaisedSignalsAreReportedByTheirTableName) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {
        {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGFPE, "SIGFPE"},
        {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT_COMPAT"},  // the table names index 6 so everywhere
        {40, "UNKNOWN"},      {-3, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool installed = c.signal > 0 && c.signal < 23;
        EXPECT_EXIT(
            {
                stk::stacktrace::instance();
                if (installed)
                    std::raise(c.signal);
                else
                    stk::stacktrace::signal_handler_wrapper(c.signal);
            },
            ExitedWithCode(255), Eq(std::string("ERROR: received signal ") + c.name + "\nStacktrace is empty\n\n"));
    }
}

TEST_F(FatalReport, AbortAfterTheFirstFailureIsReportedToo) {
    EXPECT_EXIT(
        {
            stk::stacktrace::instance();
            std::abort();
        },
        ExitedWithCode(255), Eq("ERROR: received signal SIGABRT_COMPAT\nStacktrace is empty\n\n"));
}

TEST(StackTrace, RecordInstallsTheHandlers) {
    stk::stacktrace::instance();
    for (int signal : {SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM})
        EXPECT_TRUE(signal_wrapper_installed(signal)) << signal;
}

// An exit handler runs after the static destructors of everything constructed before it was
// registered, so it sees whether the report outlived them.
void print_kept_report() {
    const std::string& kept = stk::assert_handler::text();
    std::fprintf(stderr, "kept:%s", kept.c_str());
}

TEST_F(FatalReport, TheLastReportIsKeptUntilTheProcessEnds) {
    EXPECT_EXIT(
        {
            std::atexit(print_kept_report);
            stk::assert_handler::check(false, "k.cpp", 3, "g()", "kept");
        },
        ExitedWithCode(255),
        Eq("assert \"kept\" failed at k.cpp:3 in g()\nStacktrace is empty\n\n\n"
           "kept:assert \"kept\" failed at k.cpp:3 in g()\nStacktrace is empty\n\n"));
}

// True when `output` holds at least one of the two lines and, besides them, only the other lines
// of a report. The last line may stop short: the first thread to exit ends the process while the
// other one may still be writing.
bool only_report_lines(const std::string& output, const std::string& first, const std::string& second) {
    const auto starts = [](const std::string& whole, const std::string& part) {
        return whole.compare(0, part.size(), part) == 0;
    };
    bool any = false;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        const bool cut = end == std::string::npos;
        if (cut)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        any = any || line == first || line == second;
        const bool known = line == first || line == second || line == "Stacktrace is empty" || line.empty();
        if (!known && !(cut && (starts(first, line) || starts(second, line) || starts("Stacktrace is empty", line))))
            return false;
        start = end + 1;
    }
    return any;
}

// Two threads that fail at the same moment: whatever reaches standard error is made of their
// reports' own lines, never of freed or half-replaced text. Long texts keep each write busy
// long enough for the other thread to store its report meanwhile.
TEST_F(FatalReport, SimultaneousFailuresWriteOnlyTheirReports) {
    const std::string a(20000, 'a');
    const std::string b(20000, 'b');
    const struct {
        const char* name;
        void (*fail)(const std::string& text);
        std::string first_line, second_line;
    } cases[] = {
        {"assertions",
         [](const std::string& text) { stk::assert_handler::check(false, "t.cpp", 1, "f()", text.c_str()); },
         "assert \"" + a + "\" failed at t.cpp:1 in f()", "assert \"" + b + "\" failed at t.cpp:1 in f()"},
        {"exceptions", [](const std::string& text) { stk::exception{text}; }, a, b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto matches = [&c](const std::string& output) {
            return only_report_lines(output, c.first_line, c.second_line);
        };
        const auto race = [&] {
            std::atomic<int> ready{0};
            const auto fail_together = [&](const std::string& text) {
                ++ready;
                while (ready.load() < 2) {
                }
                c.fail(text);
            };
            std::thread one(fail_together, std::cref(a));
            std::thread two(fail_together, std::cref(b));
            one.join();
            two.join();
        };
        for (int round = 0; round < 8; ++round)
            EXPECT_EXIT(race(), ExitedWithCode(255), ::testing::Truly(matches));
    }
}

volatile bool stop_recursing = false;

// Recurses until the stack is gone; the addition after the call keeps it from becoming a loop.
int exhaust_stack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (stop_recursing)
        return 0;
    return exhaust_stack(depth + 1) + frame[0];
}

TEST_F(FatalReport, StackOverflowIsReported) {
    EXPECT_EXIT(
        {
            stk::stacktrace_scope scope("deep.cpp", 9, "int deep()");
            std::exit(exhaust_stack(0));
        },
        ExitedWithCode(255),
        Eq("ERROR: received signal SIGSEGV\nPrinting stacktrace with size 1:\n0: deep.cpp:9: int deep()\n\n"));
    // A worker that opens no frame: the thread object gives it the stack for the report.
    EXPECT_EXIT(
        {
            stk::stacktrace::instance();
            stk::thread worker([](stk::thread&) { std::exit(exhaust_stack(0)); });
        },
        ExitedWithCode(255), Eq("ERROR: received signal SIGSEGV\nStacktrace is empty\n\n"));
}

TEST(StackTrace, FramesBelongToTheirThread) {
    stk::stacktrace_scope mine("main.cpp", 1, "int main()");
    std::string worker_text;
    std::thread worker([&] {
        stk::stacktrace_scope theirs("worker.cpp", 7, "void work()");
        worker_text = stk::stacktrace::instance().text("SIGSEGV");
    });
    worker.join();
    EXPECT_EQ(worker_text, "ERROR: received signal SIGSEGV\nPrinting stacktrace with size 1:\n0: worker.cpp:7: void work()\n");
    EXPECT_EQ(stk::stacktrace::frame_count(), 1u);
    {
        STK_TRACE_SCOPE();
        EXPECT_EQ(stk::stacktrace::frame_count(), 2u);
    }
    EXPECT_EQ(stk::stacktrace::instance().text(nullptr), "Printing stacktrace with size 1:\n0: main.cpp:1: int main()\n");
}

}  // namespace
