/*
 * Both clocks derive from CLOCK_MONOTONIC, read as nanoseconds.
 */
#include "Clock.h"

#include <time.h>

namespace platform {

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Truncating to 32 bits gives the wrap.
uint32_t MonotonicMs() { return uint32_t(MonotonicNs() / 1000000); }

}  // namespace platform
