// The clock the controller's timing reads: the system's monotonic clocks in
// the plug-in, a clock a test moves by hand in unit tests.
#pragma once

#include <cstdint>

class vexlClock {
public:
    virtual ~vexlClock() = default;
    // Milliseconds that wrap like the system's millisecond timer.
    virtual uint32_t NowMs() const = 0;
    // Nanoseconds, for interval measurement.
    virtual int64_t NowNs() const = 0;
};

// The monotonic system clock.
const vexlClock& SystemClock();
