// The controller's polling timer: a periodic timer on its own thread whose
// tick runs the controller's main loop. Destroying it stops it and waits for
// a tick in progress to end.
#pragma once

#include <cstdint>
#include <functional>

#include "PeriodicTimer.h"

class gcTimer {
public:
    virtual ~gcTimer() = default;
    // Interval in ms (-1: the interval of the last start); false when the
    // timer could not start.
    bool Start(int intervalMs, bool oneShot);
    void Stop() { m_timer.Stop(); }
    bool IsRunning() const { return m_timer.IsRunning(); }
    // The tick; `missed` counts the ticks that fell due while the previous
    // one still ran (they are not run late).
    virtual void Notify(uint64_t missed) = 0;

private:
    // Named, so that the tick's CPU can be told apart in the host's process.
    platform::PeriodicTimer m_timer{"vexl-tick"};
    int m_requestedMs = -1;
    bool m_oneShot = false;
    uint64_t m_overruns = 0;  // timer thread only
};

class vexlTimer : public gcTimer {
public:
    explicit vexlTimer(std::function<void(uint64_t)> tick) : m_tick(std::move(tick)) {}
    // Stops before the tick's target goes, waiting for a running tick.
    ~vexlTimer() override { Stop(); }
    void Notify(uint64_t missed) override { m_tick(missed); }

private:
    std::function<void(uint64_t)> m_tick;
};
