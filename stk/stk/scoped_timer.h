#pragma once
// Measures a block of code and prints the time (and a rate in GB/s when a byte count is given) to
// standard output when it goes out of scope, with optional intermediate laps.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class scoped_timer {
public:
    explicit scoped_timer(std::string name, bool enabled = true, std::uint64_t bytes = 0);
    ~scoped_timer();
    scoped_timer(const scoped_timer&) = delete;
    scoped_timer& operator=(const scoped_timer&) = delete;

    // Records a lap now, labelled with its number and `name`; `bytes` gives the lap a rate.
    void lap(const std::string& name, int bytes = 0);

private:
    using clock = std::chrono::steady_clock;
    struct lap_record {
        std::string label;
        clock::time_point time;
        std::int32_t bytes;
    };

    void report() const;

    std::string name;
    std::vector<lap_record> laps;
    bool enabled;
    std::uint64_t bytes;
    clock::time_point start;
};
