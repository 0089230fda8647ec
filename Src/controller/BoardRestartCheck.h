// Tells a board that restarted behind the plug-in's back (it lost its power
// while the link was down) from one that merely came back: its clock went
// back, or its step counters moved while nothing could move them. Such a
// board counts from 0 where the machine stands, so the host's positions
// mean nothing until the machine is homed again.
#pragma once

#include <array>
#include <cstdint>

#include "StatusSnapshot.h"

class BoardRestartCheck {
public:
    // Each valid status, in order; linkRegained marks the first after the
    // link came back. True once per restart seen.
    bool Observe(const StatusSnapshot& status, bool linkRegained);
    // A restart the plug-in caused itself (a firmware update): the next
    // status starts a new baseline.
    void Forget() { m_have = false; }
    uint32_t LastClockMs() const { return m_clockMs; }
    const std::array<int32_t, 4>& LastPositions() const { return m_positions; }

private:
    bool m_have = false;
    uint32_t m_clockMs = 0;
    std::array<int32_t, 4> m_positions{};
    // The last status showed nothing that moves: stopped, queue empty.
    bool m_still = false;
};
