// Clocks on Windows: the multimedia millisecond timer, which wraps like the
// callers expect, and the performance counter for intervals.
#include "Clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace platform {

namespace {

int64_t CounterFrequency() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
}

} // namespace

int64_t MonotonicNs() {
    static const int64_t frequency = CounterFrequency();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Whole seconds and the rest apart, so the product cannot overflow.
    const int64_t seconds = now.QuadPart / frequency;
    const int64_t rest = now.QuadPart % frequency;
    return seconds * 1000000000 + rest * 1000000000 / frequency;
}

uint32_t MonotonicMs() { return uint32_t(timeGetTime()); }

} // namespace platform
