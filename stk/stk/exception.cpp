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
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    assert_handler::text() = std::move(report);
    assert_handler::fatal();
}

}  // namespace stk
