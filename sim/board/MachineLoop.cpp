// The millisecond loop and what the machine does when its enable drops.
#include "MachineLoop.h"

#include "HomingExecutor.h"
#include "MotionExecutor.h"
#include "ProbeMonitor.h"
#include "SpindleSimulation.h"

namespace boardsim {

namespace {

// The millisecond ending at board time t. The probe looks last, at the
// positions this millisecond ends with.
void Tick(MachineState& m, uint32_t t) {
    MotionTick(m, t);
    HomingTick(m);
    SpindleTick(m, t);
    ProbeTick(m);
}

} // namespace

void AdvanceMachine(MachineState& m, uint32_t nowMs) {
    MotionState& s = m.motion;
    if (!s.clockStarted) {
        s.clockMs = nowMs;
        s.clockStarted = true;
        return;
    }
    uint32_t elapsed = nowMs - s.clockMs;
    if (elapsed == 0 || elapsed > 0x7FFFFFFFu)
        return;
    while (elapsed > 0 && !MachineIdle(m)) {
        ++s.clockMs;
        --elapsed;
        Tick(m, s.clockMs);
    }
    s.clockMs = nowMs;
    FlushMotionRecord(m);
}

bool MachineIdle(const MachineState& m) {
    return DeviceStopped(m) && SpindleIdle(m) && !ProbeWaiting(m);
}

uint16_t MachineStatusFlags(const MachineState& m) {
    return uint16_t(MotionStatusFlags(m) | ProbeStatusFlags(m) | SpindleStatusFlags(m));
}

void DropEnable(MachineState& m, uint8_t homingCode) {
    m.enabled = false;
    FlushMotion(m);
    FailHoming(m, homingCode);
    StopSpindle(m);
}

} // namespace boardsim
