#include <stk/assert.h>

#include <stk/stacktrace.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace stk {

std::string& assert_handler::text() {
    static std::string s;
    return s;
}

void assert_handler::fatal() {
    const std::string& report = text();
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fputc('\n', stderr);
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
    text() = std::move(report);
    fatal();
}

}  // namespace stk
