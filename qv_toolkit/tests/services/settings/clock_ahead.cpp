// Loaded into a program (LD_PRELOAD), sets its real-time clock QV_CLOCK_AHEAD_S seconds ahead of
// this machine's (behind where negative), as the clock of a machine that is off from its file
// server's: the one file times are compared with. The steady clock is left as it is. Built
// without sanitizers, as stop_in_settings_write.cpp is.
#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

#include <cstdlib>

namespace {

long offset_seconds() {
    static const long offset = [] {
        const char* ahead = std::getenv("QV_CLOCK_AHEAD_S");
        return ahead != nullptr ? std::strtol(ahead, nullptr, 10) : 0L;
    }();
    return offset;
}

template <typename Function>
Function next_definition(const char* symbol) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) {
    static const auto real = next_definition<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    const int result = real(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        now->tv_sec += offset_seconds();
    return result;
}

extern "C" int gettimeofday(struct timeval* now, void* zone) {
    static const auto real = next_definition<int (*)(struct timeval*, void*)>("gettimeofday");
    const int result = real(now, zone);
    if (result == 0)
        now->tv_sec += offset_seconds();
    return result;
}

extern "C" time_t time(time_t* now) {
    struct timespec real_now {};
    clock_gettime(CLOCK_REALTIME, &real_now);
    if (now != nullptr)
        *now = real_now.tv_sec;
    return real_now.tv_sec;
}
