#pragma once
// How long a wait has waited, as its looks saw it: counted step by step (a look, and the pause
// after it), never by a clock started before. A step held up for longer than a bound (the program
// stopped by Ctrl-Z or a debugger, or swapped out; a server that took that long to answer) counts
// for nothing, and what was counted before it is forgotten: the wait looks again before it judges
// that nothing moved. One held up right after another (a server slow at every look) counts for the
// bound, so that such a wait ends too, after more looks.
#include <chrono>

namespace qv {

class counted_wait {
public:
    // A step that took longer than this was held up.
    static constexpr std::chrono::milliseconds held_up_after{2000};

    // Counts from now, from nothing.
    counted_wait();

    // A step ended now, and is counted; whether it was held up where the one before it was not
    // (what was counted is forgotten then, and what was seen before is to be seen anew).
    bool step() { return step(held_up_after); }
    // The same for a step of a wait that counts its looks: one that was not held up counts for no
    // more than `paused`, the pause it asked for, so that a busy machine's slower steps take more
    // time, not fewer looks; one held up right after another counts for the bound, as above.
    bool step(std::chrono::milliseconds paused);
    // What was counted since the start, or since start_over().
    std::chrono::steady_clock::duration counted() const { return counted_; }
    // How long it is since the last step ended (the look that ends the next step took as long).
    std::chrono::steady_clock::duration since_step() const { return std::chrono::steady_clock::now() - stepped_; }
    // Counts anew from nothing: what is waited for changed.
    void start_over() { counted_ = std::chrono::steady_clock::duration::zero(); }

private:
    std::chrono::steady_clock::time_point stepped_;
    std::chrono::steady_clock::duration counted_{0};
    bool held_up_ = false;  // the last step was
};

}  // namespace qv
