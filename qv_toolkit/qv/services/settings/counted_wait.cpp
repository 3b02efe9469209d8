/*
 * Counts a wait step by step, each capped at its pause; a first held-up step zeroes the count.
 */
#include <qv/services/settings/counted_wait.h>

#include <algorithm>

namespace qv {

counted_wait::counted_wait() : stepped_(std::chrono::steady_clock::now()) {}

bool counted_wait::step(std::chrono::milliseconds paused) {
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    const std::chrono::steady_clock::duration step = now - stepped_;
    stepped_ = now;
    const bool held_up = step > held_up_after;
    const bool first_held_up = held_up && !held_up_;
    held_up_ = held_up;
    // E.g. a 40 ms pause: a 60 ms step adds 40; a 3 s step after a normal one zeroes; a second 3 s
    // step adds 2000.
    if (first_held_up)
        start_over();
    else
        counted_ += held_up ? std::chrono::steady_clock::duration(held_up_after)
                            : std::min<std::chrono::steady_clock::duration>(step, paused);
    return first_held_up;
}

}  // namespace qv
