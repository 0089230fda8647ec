// When the board's configuration (signal map, configuration packet) is due.
// The host ends a configuration edit (and, once, the start-up); the tick takes
// the configuration when it is due: after the start-up delay the first time,
// at once later. I/O updates are halted while the host edits and until the
// configuration was taken.
// Not locked: the controller holds its configuration lock around every call.
#pragma once

#include <cstdint>

#include "vexlClock.h"

class ConfigurationSchedule {
public:
    explicit ConfigurationSchedule(const vexlClock& clock) : m_clock(clock) {}

    // The host started editing.
    void EditStarted();
    // The host ended an edit; the first one waits `startupDelayMs`.
    void EditEnded(uint32_t startupDelayMs);
    // The tick: true when the configuration is due (and now taken).
    // `ioUpdates` says whether inputs and outputs pass this tick.
    bool TakeDue(bool& ioUpdates);
    // A configuration taken on a tick that could not run it: due again on
    // the next tick.
    void Postpone();
    // The configuration again on the next tick, while I/O updates run: the
    // motion device started after the board was configured. Before the
    // first configuration, or while the host edits, the configuration that
    // is coming anyway serves.
    void RequestNow();
    // The first configuration reached the board.
    void FirstConfigurationRan() { m_firstPending = false; }
    bool FirstPending() const { return m_firstPending; }

private:
    const vexlClock& m_clock;
    bool m_pending = false;
    uint32_t m_start = 0;
    uint32_t m_delay = 0;
    bool m_ioUpdatesEnabled = false;
    bool m_firstPending = true;
    bool m_requested = false;
};
