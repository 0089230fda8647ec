// A clock a test moves by hand, for timing that must not sleep on wall time.
#pragma once

#include <atomic>
#include <cstdint>

#include "vexlClock.h"

class FakeClock : public vexlClock {
public:
    explicit FakeClock(uint32_t startMs = 1000) : m_ms(startMs) {}
    uint32_t NowMs() const override { return m_ms; }
    int64_t NowNs() const override { return int64_t(m_ms.load()) * 1000000; }
    void Advance(uint32_t ms) { m_ms += ms; }

private:
    std::atomic<uint32_t> m_ms;
};
