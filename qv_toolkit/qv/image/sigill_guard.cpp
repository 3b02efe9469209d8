#include <qv/image/sigill_guard.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace qv {

namespace {

std::mutex& guard_mutex() {
    static std::mutex m;
    return m;
}

// Shared by the guard and its handler; only the guard's thread jumps.
sigjmp_buf jump_back;
struct sigaction previous_action {};
thread_local bool guarding_this_thread = false;

void write_signal_line(int signal) {
    char line[32] = "SIGNAL ";
    std::size_t length = std::strlen(line);
    char digits[12];
    std::size_t count = 0;
    unsigned value = signal < 0 ? 0u : static_cast<unsigned>(signal);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\n';
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::write(STDOUT_FILENO, line + done, length - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
}

// Another thread's SIGILL is none of the probe's business: it gets what it would have got.
void forward_to_previous(int signal, siginfo_t* info, void* context) {
    if ((previous_action.sa_flags & SA_SIGINFO) != 0 && previous_action.sa_sigaction != nullptr) {
        previous_action.sa_sigaction(signal, info, context);
    } else if (previous_action.sa_handler == SIG_DFL || previous_action.sa_handler == SIG_IGN) {
        // The faulting instruction runs again and ends the process with the default action.
        std::signal(signal, SIG_DFL);
    } else {
        previous_action.sa_handler(signal);
    }
}

void sigill_handler(int signal, siginfo_t* info, void* context) {
    if (!guarding_this_thread) {
        forward_to_previous(signal, info, context);
        return;
    }
    write_signal_line(signal);
    siglongjmp(jump_back, 1);  // restores the signal mask, so a later SIGILL is caught again
}

}  // namespace

sigill_guard::sigill_guard() {
    guard_mutex().lock();
    // Lines printed before the probe stay before its "SIGNAL" lines, which bypass stdio.
    std::fflush(stdout);
    struct sigaction action {};
    action.sa_sigaction = &sigill_handler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGILL, &action, &previous_action);
    guarding_this_thread = true;
}

sigill_guard::~sigill_guard() {
    guarding_this_thread = false;
    sigaction(SIGILL, &previous_action, nullptr);
    guard_mutex().unlock();
}

bool sigill_guard::attempt(bool (*sequence)(unsigned char* result), unsigned char* result) {
    if (sigsetjmp(jump_back, 1) != 0)
        return false;
    return sequence(result);
}

}  // namespace qv
