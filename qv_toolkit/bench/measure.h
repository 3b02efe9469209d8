#pragma once
// Timing helpers of the image benchmark.
#include <functional>
#include <vector>

namespace bench {

// Wall-clock seconds that `work` takes.
double seconds_of(const std::function<void()>& work);

// The median; 0 for no values.
double median(std::vector<double> values);

// While it lives, standard output goes nowhere: the operations print a timer line on every call,
// which would bury the figures.
class quiet_stdout {
public:
    quiet_stdout();
    ~quiet_stdout();
    quiet_stdout(const quiet_stdout&) = delete;
    quiet_stdout& operator=(const quiet_stdout&) = delete;

private:
    int saved_ = -1;
};

}  // namespace bench
