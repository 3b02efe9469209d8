#pragma once
// The failure convention of the whole program: a broken invariant writes a report with the
// stack trace to standard error and ends the process with status 255.
#include <string>

namespace stk {

struct assert_handler {
    // Returns at once when `ok` holds (nothing is formed or created); otherwise reports and exits.
    static void check(bool ok, const char* file, int line, const char* function, const char* expression) {
        if (!ok)
            fail(file, line, function, expression);
    }

    // Writes text() and a newline to standard error and exits with status 255.
    [[noreturn]] static void fatal();
    // Stores `report` as text(), then writes this thread's own copy of it like fatal(): a report
    // that another thread stores meanwhile can't change or free what this one writes.
    [[noreturn]] static void fatal(std::string report);

    // The last fatal report; kept until the process ends (it outlives the static destructors
    // that the exit runs). Fatal reports store it under a lock of their own.
    static std::string& text();

private:
    [[noreturn]] static void fail(const char* file, int line, const char* function, const char* expression);
};

}  // namespace stk

#define STK_ASSERT(condition) \
    ::stk::assert_handler::check(static_cast<bool>(condition), __FILE__, __LINE__, __PRETTY_FUNCTION__, #condition)
