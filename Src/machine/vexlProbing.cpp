// Arming the board's probe, the touch and the probe's end reported to the
// host, and the cycle's close.
#include "vexlProbing.h"

#include "DebugLog.h"
#include "HostCallReport.h"
#include "DidazIraDevice.h"
#include "NameTables.h"
#include "StatusNames.h"
#include "StatusSnapshot.h"
#include "vexlMotion.h"

namespace {

constexpr const char* kStart = "ProbeStart() ";
constexpr int32_t kResultNotEnabled = -18;
constexpr int32_t kResultBadNumber = -2;
constexpr int32_t kResultBusy = -25;

// Joins the four counts with commas and no spaces, so {10,-5,0,3} becomes "10,-5,0,3".
std::string PositionList(const std::array<int32_t, 4>& p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

}  // namespace

vexlProbing::vexlProbing(MINSTANCE inst, DidazIraDevice& device, MotionHost& host,
                         vexlMotion& motion, bool pluginEnabled)
    : m_inst(inst), m_device(device), m_host(host), m_motion(motion),
      m_pluginEnabled(pluginEnabled) {}

// The checks run in order: the plug-in is enabled, a probe number is set, and then the device arms
// the probe. A missing number or any device refusal also disables the machine.
int32_t vexlProbing::ProbeStart() {
    if (!m_pluginEnabled) {
        vexlLog::Write(LOG_DEBUG, "%sPlug-in is disabled, ignoring", kStart);
        return kResultNotEnabled;
    }
    const int32_t number = m_probeNumber;
    // -1 is the number's starting value, and ProbeStop and EndOnDisable set it back to -1, so each
    // cycle needs a fresh MSG_PROBE_START.
    if (number == -1) {
        vexlLog::Write(LOG_DEBUG, "%sprobe num not set, aborting", kStart);
        m_host.DisableMachine("ProbeStart no probenum");
        const std::string text = "INTERNAL ERROR: PROBE number not received";
        vexlLog::WriteText(text, LOG_ERROR);
        vexlLog::StatusLine(m_inst, text);
        return kResultBadNumber;
    }
    vexlLog::Write(LOG_INFO, "%sstarting probe sequence, probenum %d", kStart, number);
    const int sts = m_device.pgdProbeStart(number);
    // Both reported flags are cleared before m_probeActive is set, so a tick that sees the cycle
    // active never sees a touch left over from the cycle before.
    if (sts == 0) {
        m_probeTouchReported = false;
        m_probeCompleteReported = false;
        m_probeActive = true;
        return kMcOk;
    }
    m_host.DisableMachine("ProbeStart error");
    const std::string text = "Could not start PROBE, error '" + DeviceStatusName(sts) + "'";
    vexlLog::WriteText(text, LOG_ERROR);
    vexlLog::StatusLine(m_inst, text);
    // Device statuses map to results this way: a bad parameter gives -2, a busy probe or an active
    // input gives -25, and any other status gives -18.
    if (sts == proto::DEV_INVALID_PARAMETER)
        return kResultBadNumber;
    if (sts == proto::DEV_PROBE_ACTIVE || sts == proto::DEV_PROBE_INPUT_ACTIVE)
        return kResultBusy;
    return kResultNotEnabled;
}

// The device is disarmed and the cycle closed even when it was not active. A nonzero device status
// still clears the state and only changes the result to -25.
int32_t vexlProbing::ProbeStop() {
    vexlLog::Write(LOG_INFO, "ProbeStop(), probe was %sabled", m_probeActive ? "en" : "dis");
    const int sts = m_device.pgdProbeStop();
    m_probeActive = false;
    m_probeCompleteReported = false;
    m_probeNumber = -1;
    return sts != 0 ? kResultBusy : kMcOk;
}

// On a refused start, the host is told the probe is complete and its planner is cleared, so it
// does not wait for a touch that cannot come. Streaming then restarts from the board's own
// positions.
bool vexlProbing::StartCheck() {
    if (ProbeStart() == kMcOk)
        return true;
    Report("probe abort mcMotionSetProbeComplete", mcMotionSetProbeComplete(m_inst));
    Report("probe abort mcMotionClearPlanner", mcMotionClearPlanner(m_inst));
    m_motion.SyncToBoard("ProcessProbingStart aborting");
    return false;
}

// Each tick runs only one phase, so the probe's end is never reported in the same tick as its
// touch.
void vexlProbing::Tick(const StatusSnapshot& status) {
    if (!m_probeActive)
        return;
    if (m_probeTouchReported)
        CheckProbeComplete(status);
    else
        CheckProbeTrigger(status);
}

void vexlProbing::CheckProbeTrigger(const StatusSnapshot& status) {
    if (m_probeTouchReported || !status.valid)
        return;
    if (m_device.ProbeLatchFailed()) {
        // No touch is better than a made-up one: the probe ends here.
        const std::string text = "Probe touch position could not be read from the device, probe "
                                 "aborted";
        vexlLog::WriteText(text, LOG_ERROR);
        vexlLog::StatusLine(m_inst, text);
        m_probeActive = false;
        m_host.DisableMachine("probe latch read failed");
        return;
    }
    // The touch is not latched yet, so the check repeats on the next tick.
    if (!m_device.ProbeLatchRead())
        return;
    vexlLog::Write(LOG_INFO, "Got PROBE TRIGGER, calling mcMotionSetProbePos()");
    // The flag is set first so the next tick moves on to CheckProbeComplete.
    m_probeTouchReported = true;
    m_motion.ClearStopRequests();
    const std::array<int32_t, 4> latch = m_device.ProbeLatch();
    // Each motor's latched step count is reported as the host's probe position for that motor.
    for (int m = 0; m < 4; ++m)
        Report("mcMotionSetProbePos(" + std::to_string(m) + ")",
               mcMotionSetProbePos(m_inst, m, double(latch[size_t(m)])));
    vexlLog::WriteText("Reporting probe touch at [" + PositionList(latch) + "]", LOG_INFO);
}

void vexlProbing::CheckProbeComplete(const StatusSnapshot& status) {
    // Once per cycle: the probe-done flag stays up until the host closes the
    // cycle, and each report would clear the host's planner again.
    if (m_probeCompleteReported || !status.valid || !status.ProbeDone())
        return;
    m_probeCompleteReported = true;
    vexlLog::Write(LOG_INFO, "Got PROBE COMPLETE");
    Report("CheckProbeComplete mcMotionClearPlanner", mcMotionClearPlanner(m_inst));
    // TakeBoardPositions also stores these positions as the sync target that RequestSync waits
    // for.
    const vexlMotion::Positions pos = m_motion.TakeBoardPositions();
    for (int m = 0; m < 4; ++m)
        Report("end of probe mcMotionSetPos(" + std::to_string(m) + ", " +
                   std::to_string(pos[size_t(m)]) + ")",
               mcMotionSetPos(m_inst, m, double(pos[size_t(m)])));
    vexlLog::WriteText(std::string("CheckProbeComplete") + " Syncing to position [" +
                           PositionList(pos) + "]",
                       LOG_INFO);
    // Completion is reported only after all four positions are set.
    Report("mcMotionSetProbeComplete", mcMotionSetProbeComplete(m_inst));
    m_motion.RequestSync();
}

// The cycle counts as open if any of these holds: the flag, the device's own probing state, or a
// set probe number. Otherwise there is nothing to close.
void vexlProbing::EndOnDisable() {
    if (!m_probeActive && !m_device.Probing() && m_probeNumber == -1)
        return;
    vexlLog::Write(LOG_INFO, "Probing cycle ended by a disable");
    m_device.pgdProbeStop();
    m_probeActive = false;
    m_probeTouchReported = false;
    m_probeCompleteReported = false;
    m_probeNumber = -1;
}
