#include <stk/assert.h>

#include <stk/stacktrace.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <unistd.h>

namespace stk {

namespace {

// Both outlive the exit: a thread that fails while another one's exit runs the static
// destructors still finds them.
std::mutex& report_mutex() {
    static std::mutex& m = *new std::mutex;
    return m;
}

[[noreturn]] void write_and_exit(std::string report) {
    // One write under the stream's lock: two reports may follow each other, but never mix.
    report += '\n';
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);

    // exit() must run once: a second failure (another thread, or a static destructor during the
    // first exit) ends the process at once instead of re-entering it.
    static std::atomic<bool> exiting{false};
    if (exiting.exchange(true)) {
        std::fflush(nullptr);
        ::_exit(255);
    }
    std::exit(255);
}

}  // namespace

std::string& assert_handler::text() {
    static std::string& s = *new std::string;
    return s;
}

void assert_handler::fatal() {
    std::string report;
    {
        std::lock_guard<std::mutex> lock(report_mutex());
        report = text();
    }
    write_and_exit(std::move(report));
}

void assert_handler::fatal(std::string report) {
    {
        std::lock_guard<std::mutex> lock(report_mutex());
        text() = report;
    }
    write_and_exit(std::move(report));
}

void assert_handler::fail(const char* file, int line, const char* function, const char* expression) {
    std::string report = "assert \"";
    report += expression;
    report += "\" failed at ";
    report += file;
    report += ':';
    report += std::to_string(line);
    report += " in ";
    report += function;
    report += '\n';
    report += stacktrace::instance().text(nullptr);
    report += '\n';
    fatal(std::move(report));
}

}  // namespace stk
