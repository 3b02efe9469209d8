// The fatal reports end the process, so each case runs as a death test in a child process and
// compares the exact text on standard error.
#include <stk/assert.h>
#include <stk/exception.h>
#include <stk/stacktrace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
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

TEST(StackTrace, RecordInstallsTheHandlersAndLastReportIsKept) {
    stk::stacktrace::instance();
    for (int signal : {SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM})
        EXPECT_TRUE(signal_wrapper_installed(signal)) << signal;
    EXPECT_EQ(&stk::assert_handler::text(), &stk::assert_handler::text());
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
