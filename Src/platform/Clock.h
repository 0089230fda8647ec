// Monotonic clocks: a millisecond tick that wraps like the system's
// millisecond timer, and a high-resolution nanosecond counter.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; wraps after about 49.7 days.
uint32_t MonotonicMs();

// Nanoseconds since an arbitrary start, for interval measurement.
int64_t MonotonicNs();

}  // namespace platform
