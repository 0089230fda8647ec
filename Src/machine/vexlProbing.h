// Probing: a probe move is streamed like any other; on its first sample the
// board's probe is armed, the latched touch is reported to the host once,
// streaming pauses, and when the board says the probe is done the host's
// planner is brought to where the machine really stopped. The host opens
// the cycle (MSG_PROBE_START with the probe number) and closes it
// (MSG_PROBE_DONE); a disable closes it too.
#pragma once

#include <atomic>
#include <cstdint>

#include "HostApi.h"

class DidazIraDevice;
class MotionHost;
class vexlMotion;
struct StatusSnapshot;

class vexlProbing {
public:
    vexlProbing(MINSTANCE inst, DidazIraDevice& device, MotionHost& host, vexlMotion& motion,
                bool pluginEnabled);
    vexlProbing(const vexlProbing&) = delete;
    vexlProbing& operator=(const vexlProbing&) = delete;

    // MSG_PROBE_START's parameter.
    void SetProbeNumber(int32_t number) { m_probeNumber = number; }
    int32_t ProbeNumber() const { return m_probeNumber; }
    // 0 armed; -18 plug-in disabled or refused; -2 no or a bad probe number;
    // -25 already active or the probe input is active.
    int32_t ProbeStart();
    // MSG_PROBE_DONE: disarmed and closed; 0 or -25.
    int32_t ProbeStop();
    // The streaming pass's check on a probe move's first sample: false
    // aborts the move (the host is told the probe is complete).
    bool StartCheck();
    // Every tick while armed: the touch, then the probe's end.
    void Tick(const StatusSnapshot& status);
    // The machine was disabled: the cycle ends, so that streaming does not
    // stay paused for a touch that is never completed.
    void EndOnDisable();

    bool Active() const { return m_probeActive; }
    bool TouchReported() const { return m_probeTouchReported; }
    bool CompleteReported() const { return m_probeCompleteReported; }

private:
    void CheckProbeTrigger(const StatusSnapshot& status);
    void CheckProbeComplete(const StatusSnapshot& status);

    const MINSTANCE m_inst;
    DidazIraDevice& m_device;
    MotionHost& m_host;
    vexlMotion& m_motion;
    const bool m_pluginEnabled;
    std::atomic<int32_t> m_probeNumber{-1};
    std::atomic<bool> m_probeActive{false};
    std::atomic<bool> m_probeTouchReported{false};
    std::atomic<bool> m_probeCompleteReported{false};
};
