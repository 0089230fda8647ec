/*
 * Gives the whole process one static clock that passes the platform's monotonic millisecond and
 * nanosecond readings straight through.
 */
#include "vexlClock.h"

#include "Clock.h"

namespace {

class MonotonicClock : public vexlClock {
public:
    uint32_t NowMs() const override { return platform::MonotonicMs(); }
    int64_t NowNs() const override { return platform::MonotonicNs(); }
};

}  // namespace

const vexlClock& SystemClock() {
    static const MonotonicClock clock;
    return clock;
}
