/*
 * Times a scope from construction to destruction and, when enabled, prints the total on
 * destruction. After the total come one line per lap, timed from the previous lap (the first from
 * the start), and a closing line for the time after the last lap. A byte count turns a time into a
 * rate in GB/s of 1024³ bytes.
 */
#include <stk/scoped_timer.h>

#include <iostream>
#include <locale>
#include <sstream>
#include <utility>

namespace {

// Whole microseconds, as seconds.
double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    // The difference is truncated to whole microseconds before conversion, so 1.5 µs counts as
    // 0.000001 s.
    return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count()) / 1e6;
}

// Example: 2147483648 bytes in 1 s gives 2 GB/s.
double gigabytes_per_second(double bytes, double seconds) {
    return bytes / seconds / 1024.0 / 1024.0 / 1024.0;
}

// One report line in the stream's default number format, whatever std::cout or the locale is set to.
class report_line {
public:
    report_line() { text.imbue(std::locale::classic()); }
    template <typename T>
    report_line& operator<<(const T& value) {
        text << value;
        return *this;
    }
    ~report_line() { std::cout << text.str() << std::endl; }

private:
    std::ostringstream text;
};

}  // namespace

scoped_timer::scoped_timer(std::string name, bool enabled, std::uint64_t bytes)
    : name(std::move(name)), enabled(enabled), bytes(bytes), start(clock::now()) {}

scoped_timer::~scoped_timer() {
    if (enabled)
        report();
}

void scoped_timer::lap(const std::string& lap_name, int lap_bytes) {
    // The label starts with the lap's index, taken before the lap is stored, so the first lap
    // reads "0" or "0 name".
    std::string label = std::to_string(laps.size());
    if (!lap_name.empty())
        label += ' ' + lap_name;
    laps.push_back({std::move(label), clock::now(), lap_bytes});
}

void scoped_timer::report() const {
    const double total = seconds_between(start, clock::now());
    {
        // The inner block ends this line's lifetime, so the total is printed before any lap line.
        report_line line;
        if (name.empty()) {
            line << "timer time: " << total;
        } else {
            line << total << " \t<- " << name;
            if (bytes != 0)
                line << " \t" << gigabytes_per_second(static_cast<double>(bytes), total) << " GB/s";
        }
    }
    clock::time_point previous = start;
    for (const lap_record& lap : laps) {
        const double seconds = seconds_between(previous, lap.time);
        report_line line;
        line << "  " << seconds << " \t<- " << lap.label;
        if (lap.bytes != 0)
            line << " \t" << gigabytes_per_second(lap.bytes, seconds) << " GB/s";
        previous = lap.time;
    }
    if (!laps.empty())
        report_line() << "  " << seconds_between(previous, clock::now()) << " to end";
}
