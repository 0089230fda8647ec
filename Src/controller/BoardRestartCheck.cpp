// The board restart check.
#include "BoardRestartCheck.h"

namespace {

constexpr int32_t kQueueEntries = 1024;

} // namespace

bool BoardRestartCheck::Observe(const StatusSnapshot& status, bool linkRegained) {
    if (!status.valid)
        return false;
    bool restarted = false;
    if (m_have) {
        // The clock counts milliseconds and wraps after 49 days: a step back
        // is a difference that is negative as a signed number.
        const bool clockBack = int32_t(status.deviceTimeMs - m_clockMs) < 0;
        // Across a gap in the link, counters that moved although the board
        // stood still before and stands still now were reset.
        const bool still = status.DeviceStopped() && status.freeEntries == kQueueEntries;
        const bool jumped = linkRegained && m_still && still && status.positions != m_positions;
        restarted = clockBack || jumped;
    }
    m_have = true;
    m_clockMs = status.deviceTimeMs;
    m_positions = status.positions;
    m_still = status.DeviceStopped() && status.freeEntries == kQueueEntries;
    return restarted;
}
