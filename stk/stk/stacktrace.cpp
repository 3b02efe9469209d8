#include <stk/stacktrace.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace stk {
namespace {

// Constant-initialised, so reading it from a signal handler needs no lazy set-up.
thread_local const stacktrace::frame* innermost_frame = nullptr;

// The record while it exists; the signal handler reads it instead of constructing one.
std::atomic<stacktrace*> live_record{nullptr};

constexpr int handled_signals[] = {SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM};

// Indexed by signal number; the same table on every platform.
constexpr const char* signal_names[] = {
    "UNKNOWN", "SIGHUP",  "SIGINT",  "SIGQUIT", "SIGILL",  "SIGTRAP", "SIGABRT_COMPAT", "SIGEMT",
    "SIGFPE",  "SIGKILL", "SIGBUS",  "SIGSEGV", "SIGSYS",  "SIGPIPE", "SIGALRM",        "SIGTERM",
    "UNKNOWN", "UNKNOWN", "UNKNOWN", "UNKNOWN", "UNKNOWN", "SIGBREAK", "SIGABRT",
};
constexpr int signal_name_count = static_cast<int>(sizeof(signal_names) / sizeof(signal_names[0]));
static_assert(signal_name_count == 23, "one name per signal index 0 to 22");

constexpr int fatal_exit_status = 255;

// Decimal text of a value without allocation or locale; returns the length written to `out`.
std::size_t format_decimal(long long value, char (&out)[24]) {
    char reversed[24];
    std::size_t length = 0;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        reversed[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t written = 0;
    if (value < 0)
        out[written++] = '-';
    while (length > 0)
        out[written++] = reversed[--length];
    return written;
}

// The one formatting of the trace; the sink decides where the text goes.
template <typename Sink>
void format_trace(Sink& sink, const char* signal_name) {
    if (signal_name) {
        sink.put("ERROR: received signal ");
        sink.put(signal_name);
        sink.put("\n");
    }
    std::size_t count = 0;
    for (const stacktrace::frame* f = innermost_frame; f; f = f->caller)
        ++count;
    if (count == 0) {
        sink.put("Stacktrace is empty\n");
        return;
    }
    sink.put("Printing stacktrace with size ");
    sink.put_number(static_cast<long long>(count));
    sink.put(":\n");
    std::size_t index = count;
    for (const stacktrace::frame* f = innermost_frame; f; f = f->caller) {
        sink.put_number(static_cast<long long>(--index));
        sink.put(": ");
        sink.put(f->file);
        sink.put(":");
        sink.put_number(f->line);
        sink.put(": ");
        sink.put(f->function);
        sink.put("\n");
    }
}

struct string_sink {
    std::string& out;
    void put(const char* s) {
        if (s)
            out += s;
    }
    void put_number(long long value) {
        char digits[24];
        out.append(digits, format_decimal(value, digits));
    }
};

// Buffers on the stack and writes with write(2): usable inside a signal handler.
class signal_safe_sink {
public:
    explicit signal_safe_sink(int fd) : fd(fd) {}
    ~signal_safe_sink() { flush(); }
    signal_safe_sink(const signal_safe_sink&) = delete;
    signal_safe_sink& operator=(const signal_safe_sink&) = delete;

    void put(const char* s) {
        if (s)
            put(s, std::strlen(s));
    }
    void put_number(long long value) {
        char digits[24];
        put(digits, format_decimal(value, digits));
    }
    void flush() {
        std::size_t done = 0;
        while (done < used) {
            const ssize_t n = ::write(fd, buffer + done, used - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;  // nowhere to report to
        }
        used = 0;
    }

private:
    void put(const char* s, std::size_t length) {
        while (length > 0) {
            if (used == sizeof(buffer))
                flush();
            const std::size_t chunk = length < sizeof(buffer) - used ? length : sizeof(buffer) - used;
            std::memcpy(buffer + used, s, chunk);
            used += chunk;
            s += chunk;
            length -= chunk;
        }
    }

    int fd;
    char buffer[1024];
    std::size_t used = 0;
};

// The stack the signal handler runs on, so that it can report a thread whose own stack is
// exhausted. A thread that has one already (a sanitizer's, or its creator's) keeps it.
class alternate_signal_stack {
public:
    alternate_signal_stack() {
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
            return;
        const long minimum = sysconf(_SC_MINSIGSTKSZ);
        size = std::max<std::size_t>(64 * 1024, minimum > 0 ? 4 * static_cast<std::size_t>(minimum) : 0);
        void* const memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return;  // the report of a stack overflow is lost, every other report still works
        stack_t own{};
        own.ss_sp = memory;
        own.ss_size = size;
        if (sigaltstack(&own, nullptr) != 0) {
            munmap(memory, size);
            return;
        }
        base = memory;
    }
    ~alternate_signal_stack() {
        if (base == nullptr)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0)
            return;
        if (current.ss_sp == base) {
            if ((current.ss_flags & SS_ONSTACK) != 0)
                return;  // ending inside the handler: the memory goes with the process
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            if (sigaltstack(&off, nullptr) != 0)
                return;
        }
        munmap(base, size);
    }
    alternate_signal_stack(const alternate_signal_stack&) = delete;
    alternate_signal_stack& operator=(const alternate_signal_stack&) = delete;

private:
    void* base = nullptr;
    std::size_t size = 0;
};

[[noreturn]] void report_signal_and_exit(int /*index*/, const char* name) {
    {
        signal_safe_sink sink(STDERR_FILENO);
        format_trace(sink, name);
        sink.put("\n");
    }
    ::_exit(fatal_exit_status);
}

}  // namespace

stacktrace::stacktrace() : signal_handler(report_signal_and_exit) {
    struct sigaction action {};
    action.sa_handler = &stacktrace::signal_handler_wrapper;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (const int signal : handled_signals)
        sigaction(signal, &action, nullptr);
    live_record.store(this);
}

stacktrace::~stacktrace() {
    // A signal after this point gets the platform's default action, and one that races with it
    // finds no record and falls back to the built-in report.
    live_record.store(nullptr);
    for (const int signal : handled_signals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == &stacktrace::signal_handler_wrapper) {
            struct sigaction reset {};
            reset.sa_handler = SIG_DFL;
            sigemptyset(&reset.sa_mask);
            sigaction(signal, &reset, nullptr);
        }
    }
}

stacktrace& stacktrace::instance() {
    prepare_thread();
    static stacktrace st;
    return st;
}

void stacktrace::prepare_thread() {
    thread_local alternate_signal_stack stack;
}

std::string stacktrace::text(const char* signal_name) const {
    std::string out;
    string_sink sink{out};
    format_trace(sink, signal_name);
    return out;
}

void stacktrace::print(const char* signal_name) const {
    const std::string report = text(signal_name) + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
}

std::size_t stacktrace::frame_count() {
    std::size_t count = 0;
    for (const frame* f = innermost_frame; f; f = f->caller)
        ++count;
    return count;
}

void stacktrace::signal_handler_wrapper(int signal) {
    const int saved_errno = errno;
    const int index = signal >= 0 && signal < signal_name_count ? signal : 0;
    stacktrace* record = live_record.load();
    if (record && record->signal_handler)
        record->signal_handler(index, signal_names[index]);
    else
        report_signal_and_exit(index, signal_names[index]);
    errno = saved_errno;
}

stacktrace_scope::stacktrace_scope(const char* file, int line, const char* function)
    : record{file, line, function, innermost_frame} {
    stacktrace::instance();
    // The record must be complete before a signal handler on this thread can see it.
    std::atomic_signal_fence(std::memory_order_release);
    innermost_frame = &record;
}

stacktrace_scope::~stacktrace_scope() {
    innermost_frame = record.caller;
}

}  // namespace stk
