#pragma once
// The stack trace of the fatal reports: frame scopes that functions open, and the handler that
// turns SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV and SIGTERM into a report.
//
// Frames are kept per thread (an intrusive list through the scopes on the stack), so scopes on
// several threads need no lock and a report shows the frames of the thread that failed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace stk {

class stacktrace {
public:
    struct frame {
        const char* file;
        std::int32_t line;
        const char* function;
        const frame* caller;  // the frame opened before this one on the same thread, or null
    };

    // Receives the index into the signal-name table and that name.
    using handler = std::function<void(int, const char*)>;

    // The one record of the process; creating it installs the signal handlers. Every call gives
    // the calling thread an alternate signal stack (prepare_thread).
    static stacktrace& instance();

    // Gives the calling thread an alternate signal stack unless it has one, so that a stack
    // overflow on it is reported instead of faulting again in the handler. Kept until the thread
    // ends. Threads that run under the handler call it (instance() and stk::thread do).
    static void prepare_thread();

    stacktrace(const stacktrace&) = delete;
    stacktrace& operator=(const stacktrace&) = delete;
    ~stacktrace();

    // The trace of the calling thread's open frames, headed by the signal line when a name is given.
    std::string text(const char* signal_name) const;
    // text() and a newline on standard error.
    void print(const char* signal_name) const;

    // Number of frames the calling thread has open.
    static std::size_t frame_count();

    // The handler registered with the C signal facility.
    static void signal_handler_wrapper(int signal);

    // What a fatal signal does; by default the report and _exit(255), written with
    // async-signal-safe calls only.
    handler signal_handler;

private:
    stacktrace();
    friend class stacktrace_scope;
};

// Opens a frame for its lifetime; scopes nest with the calls.
class stacktrace_scope {
public:
    stacktrace_scope(const char* file, int line, const char* function);
    ~stacktrace_scope();
    stacktrace_scope(const stacktrace_scope&) = delete;
    stacktrace_scope& operator=(const stacktrace_scope&) = delete;

private:
    stacktrace::frame record;
};

}  // namespace stk

// Frame scopes can be compiled away with -DSTK_NO_FRAME_SCOPES.
#ifndef STK_NO_FRAME_SCOPES
#define STK_TRACE_CONCAT_(a, b) a##b
#define STK_TRACE_CONCAT(a, b) STK_TRACE_CONCAT_(a, b)
#define STK_TRACE_SCOPE() \
    ::stk::stacktrace_scope STK_TRACE_CONCAT(stk_trace_scope_, __LINE__)(__FILE__, __LINE__, __PRETTY_FUNCTION__)
#else
#define STK_TRACE_SCOPE() static_cast<void>(0)
#endif
