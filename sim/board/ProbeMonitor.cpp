// The probe's touch and the rest after it.
#include "ProbeMonitor.h"

#include "MachineInputs.h"
#include "MotionExecutor.h"

namespace boardsim {

void ProbeTick(MachineState& m) {
    ProbeState& p = m.probe;
    if (!p.armed)
        return;
    // A touch is taken once per arming, and the latch gets the positions this millisecond ended
    // with.
    if (!p.triggered && RoleActive(m, proto::map::kRoleProbe)) {
        p.triggered = true;
        m.latch = m.positions;
        HaltMotion(m);
    }
    // When motion was already stopped and no motor homes, done comes in the same millisecond as
    // the touch; during a ramp it waits for later ticks.
    if (p.triggered && !p.done && DeviceStopped(m))
        p.done = true;
}

bool ProbeWaiting(const MachineState& m) {
    // A disarmed probe never keeps the loop running.
    return m.probe.armed && !m.probe.done;
}

uint16_t ProbeStatusFlags(const MachineState& m) {
    uint16_t flags = 0;
    if (m.probe.armed && m.probe.triggered)
        flags |= proto::stat::kFlagProbeTriggered;
    if (m.probe.armed && m.probe.done)
        flags |= proto::stat::kFlagProbeDone;
    return flags;
}

bool ProbeDiscardsMoves(const MachineState& m) {
    return m.probe.armed && m.probe.triggered;
}

} // namespace boardsim
