#pragma once
// A full file system without root, for tests of writes that fail: while it lives, this process's
// writes past `bytes` into any file fail with EFBIG (RLIMIT_FSIZE, with SIGXFSZ ignored, so the
// write reports it instead of the signal ending the process). Children started meanwhile inherit
// the limit: start the ExifTool bridge before when it should write freely.
#include <csignal>
#include <stdexcept>

#include <sys/resource.h>

namespace stk_test {

class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
            throw std::runtime_error("getrlimit failed");
        soft_limit_ = limit.rlim_cur;
        signal_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        limit.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            throw std::runtime_error("setrlimit failed");
    }
    ~file_size_limit() {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = soft_limit_;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, signal_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlim_t soft_limit_ = RLIM_INFINITY;
    void (*signal_handler_)(int) = SIG_DFL;
};

}  // namespace stk_test
