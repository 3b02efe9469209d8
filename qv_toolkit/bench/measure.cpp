/*
 * Times work on the steady clock, takes the median of such timings, and silences standard output
 * for a scope by pointing descriptor 1 at /dev/null and restoring a saved duplicate afterwards.
 */
#include "measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Sorting gives the middle value for odd counts and the mean of the two middle values for even
    // ones: {4, 1, 3, 2} sorts to {1, 2, 3, 4}, so the result is (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

quiet_stdout::quiet_stdout() {
    std::cout.flush();
    // Both buffers are flushed first, so text printed before the redirection still reaches the
    // real output.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        close(nowhere);
    }
}

quiet_stdout::~quiet_stdout() {
    std::cout.flush();
    // Flushing before restoring sends what was buffered while quiet to /dev/null, not to the
    // restored output.
    std::fflush(stdout);
    if (saved_ >= 0) {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
}

}  // namespace bench
