#include "platform/x11/x11_monotonic_clock.h"

#include <cerrno>
#include <ctime>

#include "platform/x11/x11_session.h"

namespace vt {

int64_t MonotonicClock::NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void MonotonicClock::SleepUntilNs(int64_t deadline) {
    timespec at{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
    // A quit signal cuts the wait short: the run is to end, not to pace another frame.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR && !QuitRequested()) {
    }
}

}  // namespace vt
