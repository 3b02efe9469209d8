#include <stk/exception.h>

#include <stk/assert.h>
#include <stk/stacktrace.h>

#include <cstdio>
#include <utility>

namespace stk {

exception::exception(std::string message) : message(std::move(message)) {
    std::string report = this->message;
    report += '\n';
    report += stacktrace::instance().text(nullptr);
    report += '\n';
    // The first of the two copies; fatal() stores the report and writes the second. Each thread
    // writes its own text, so two exceptions at once can't corrupt each other's report.
    const std::string first = report + '\n';
    std::fwrite(first.data(), 1, first.size(), stderr);
    std::fflush(stderr);
    assert_handler::fatal(std::move(report));
}

}  // namespace stk
