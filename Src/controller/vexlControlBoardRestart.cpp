// A board that restarted behind the plug-in's back: its counters start from
// 0 where the machine stands, so the host's positions are no longer the
// machine's. The user hears of it however the reports are set, and the
// host stays off until the user enables it again.
#include <cstdio>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "SafeMessage.h"
#include "vexlControl.h"

namespace {

constexpr const char* kRestartStatusLine =
    "The board restarted (power lost?): home the machine before it moves";
constexpr const char* kRestartBox =
    "WARNING:\nThe VEXL-Zentrel-USB board restarted while it was away from the plug-in\n"
    "(it lost its power). Its step counters start again from 0 where the\n"
    "machine stands, so the positions Mach4 shows are not the machine's.\n\n"
    "The machine must be homed again before it moves.";

} // namespace

void vexlControl::CheckBoardRestart(const StatusSnapshot& status) {
    const bool regained = m_linkRegained.exchange(false);
    // The plug-in's own firmware update restarts the board on purpose.
    if (m_device->FirmwareThreadExists()) {
        m_restartCheck.Forget();
        return;
    }
    const uint32_t clockBefore = m_restartCheck.LastClockMs();
    const std::array<int32_t, 4> before = m_restartCheck.LastPositions();
    if (!m_restartCheck.Observe(status, regained))
        return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Board restarted behind the plug-in's back: clock %lu ms (was %lu ms), "
                  "positions [%ld,%ld,%ld,%ld] (were [%ld,%ld,%ld,%ld]); the machine must be "
                  "homed again",
                  (unsigned long)status.deviceTimeMs, (unsigned long)clockBefore,
                  (long)status.positions[0], (long)status.positions[1], (long)status.positions[2],
                  (long)status.positions[3], (long)before[0], (long)before[1], (long)before[2],
                  (long)before[3]);
    vexlLog::Write(LOG_ERROR, "%s", text);
    if (m_hostEnabled)
        DisableHost("board restarted");
    vexlLog::StatusLine(m_instanceValue, kRestartStatusLine);
    ShowBoxWithoutWaiting(int(m_mInst), wxString::FromUTF8(kRestartBox), "VEXL-Zentrel-USB");
    ReportIncident(IncidentCause::BoardRestart, text);
}
