#pragma once
// Runs short instruction sequences with SIGILL caught, to learn by trying which instruction sets
// the processor and the operating system allow.
namespace qv {

class sigill_guard {
public:
    // Installs the catching handler for SIGILL, keeping the one in force (the fatal report of the
    // stack trace, for example). One guard at a time in the process; a second one waits.
    sigill_guard();
    // The handler in force before is back.
    ~sigill_guard();
    sigill_guard(const sigill_guard&) = delete;
    sigill_guard& operator=(const sigill_guard&) = delete;

    // Runs `sequence` with its 64-byte result buffer on the guard's thread. When the sequence
    // executes an instruction that is not allowed, the handler writes "SIGNAL 4" to standard
    // output and the answer is false; otherwise it is the sequence's own answer. A SIGILL on
    // another thread goes to the handler that was in force before.
    bool attempt(bool (*sequence)(unsigned char* result), unsigned char* result);
};

}  // namespace qv
