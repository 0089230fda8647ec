/*
 * Starts the periodic timer, whose tick reports how many ticks were missed since the previous one
 * and stops the timer after the first tick in one-shot mode.
 */
#include "vexlTimer.h"

bool gcTimer::Start(int intervalMs, bool oneShot) {
    if (intervalMs == -1)
        intervalMs = m_requestedMs;
    if (intervalMs <= 0)
        return false;
    m_requestedMs = intervalMs;
    m_oneShot = oneShot;
    m_overruns = 0;
    return m_timer.Start(uint32_t(intervalMs), [this] {
        uint64_t overruns = m_timer.Overruns();
        // Overruns() is cumulative, so the difference is this tick's share; for example, readings
        // of 7 then 9 report 2.
        uint64_t missed = overruns - m_overruns;
        m_overruns = overruns;
        Notify(missed);
        if (m_oneShot)
            m_timer.Stop();
    });
}
