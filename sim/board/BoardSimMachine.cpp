// BoardSim's switches, probe, homing and spindle. Like the other state
// calls, each brings the machine up to now under the state lock first.
#include "BoardSimImpl.h"

#include <cerrno>
#include <cmath>

#include "HomingExecutor.h"
#include "MachineInputs.h"
#include "SignalMap.h"
#include "SpindleSimulation.h"

namespace boardsim {

namespace {

// Takes the state lock, brings the machine up to now, runs fn and returns its result; with a void
// lambda it returns nothing.
template <typename Fn> auto Machine(BoardSim::Impl& d, Fn fn) {
    std::lock_guard<std::mutex> lock(d.stateLock);
    d.AdvanceLocked();
    return fn(d.machine);
}

bool ValidMotor(int motor) {
    // Four motors, 0 to 3, indexing the fixed four-entry arrays.
    return motor >= 0 && motor < 4;
}

} // namespace

int BoardSim::SetSwitch(int motor, SwitchRole role, int32_t position) {
    if (!ValidMotor(motor))
        return EINVAL;
    Machine(*impl_, [&](MachineState& m) {
        MotorSwitches& s = m.switches.motors[size_t(motor)];
        switch (role) {
        case SwitchRole::HomeBelow:
        case SwitchRole::HomeAbove:
            // Both home roles share one slot, so setting one replaces the other; the last field is
            // true (active below) only for HomeBelow.
            s.home = SwitchPoint{true, position, role == SwitchRole::HomeBelow};
            break;
        case SwitchRole::LimitPlus:
            // Plus limit trips above its position and minus limit below it.
            s.limitPlus = SwitchPoint{true, position, false};
            break;
        case SwitchRole::LimitMinus:
            s.limitMinus = SwitchPoint{true, position, true};
            break;
        }
        // Each change re-applies the e-stop so it follows the new switch state at once.
        ApplyEStop(m); // a switch may share the e-stop's pin
    });
    return 0;
}

int BoardSim::ClearSwitches(int motor) {
    if (!ValidMotor(motor))
        return EINVAL;
    Machine(*impl_, [&](MachineState& m) {
        // A default MotorSwitches removes home and both limits for that motor.
        m.switches.motors[size_t(motor)] = MotorSwitches{};
        ApplyEStop(m);
    });
    return 0;
}

int BoardSim::SetProbe(int motor, int32_t position, bool activeBelow) {
    if (!ValidMotor(motor))
        return EINVAL;
    Machine(*impl_, [&](MachineState& m) {
        m.switches.probe = SwitchPoint{true, position, activeBelow};
        // There is a single probe; setting it again moves it to the new motor.
        m.switches.probeMotor = motor;
        ApplyEStop(m);
    });
    return 0;
}

void BoardSim::ClearProbe() {
    Machine(*impl_, [](MachineState& m) {
        m.switches.probe = SwitchPoint{};
        ApplyEStop(m);
    });
}

void BoardSim::SetHomeTravel(uint32_t steps) {
    Machine(*impl_, [&](MachineState& m) { m.homing.maxTravel = steps; });
}
void BoardSim::PowerLoss() {
    Impl& d = *impl_;
    std::lock_guard<std::mutex> lock(d.stateLock);
    d.AdvanceLocked();
    // Inputs, switches, home travel, spindle load, refusals and the record pointer survive; every
    // other field starts from MachineState's defaults.
    const MachineState& old = d.machine;
    MachineState fresh;
    fresh.inputs = old.inputs;
    fresh.switches = old.switches;
    // The counters restart at 0 where the motors stand.
    for (size_t m = 0; m < 4; ++m)
        fresh.switches.offsets[m] = int32_t(uint32_t(old.switches.offsets[m]) + uint32_t(old.positions[m]));
    fresh.homing.maxTravel = old.homing.maxTravel;
    fresh.spindle.load = old.spindle.load;
    fresh.enableRefusal = old.enableRefusal;
    fresh.mapRefusal = old.mapRefusal;
    fresh.motion.record = old.motion.record;
    if (d.record.IsOpen()) {
        d.record.Comment("power loss");
        // Rebase must see the old start time, so it runs before startMs is reset and the device
        // clock restarts at 0.
        d.record.Rebase(d.DeviceMs());
    }
    d.machine = fresh;
    d.startMs = NowMs();
    ++d.powerLosses;
}

int BoardSim::SetReplyLatencyUs(int64_t us) {
    if (us < 0 || us > kMaxReplyLatencyUs)
        return EINVAL;
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    // For example, 1500 µs is stored as 1,500,000 ns, and ReplyLatencyUs divides it back.
    impl_->replyLatencyNs = us * 1000;
    return 0;
}

int64_t BoardSim::ReplyLatencyUs() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->replyLatencyNs / 1000;
}

uint64_t BoardSim::PowerLosses() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->powerLosses;
}

uint32_t BoardSim::HomeTravel() const {
    return Machine(*impl_, [](MachineState& m) { return m.homing.maxTravel; });
}

int BoardSim::FailHomingMotor(int motor) {
    if (!ValidMotor(motor))
        return EINVAL;
    // FailOneHoming returning false becomes ESRCH.
    return Machine(*impl_, [&](MachineState& m) { return FailOneHoming(m, motor) ? 0 : ESRCH; });
}

uint8_t BoardSim::HomingState(int motor) const {
    if (!ValidMotor(motor))
        return 0;
    // The whole array is read under one lock, then indexed.
    return HomingStates()[size_t(motor)];
}
std::array<uint8_t, 4> BoardSim::HomingStates() const {
    return Machine(*impl_, [](MachineState& m) { return m.homingStates; });
}

int32_t BoardSim::PhysicalPosition(int motor) const {
    if (!ValidMotor(motor))
        return 0;
    return PhysicalPositions()[size_t(motor)];
}
std::array<int32_t, 4> BoardSim::PhysicalPositions() const {
    return Machine(*impl_, [](MachineState& m) {
        std::array<int32_t, 4> p{};
        for (int i = 0; i < 4; ++i)
            p[size_t(i)] = boardsim::PhysicalPosition(m, i);
        return p;
    });
}

ProbeView BoardSim::Probe() const {
    return Machine(*impl_, [](MachineState& m) {
        ProbeView v;
        v.armed = m.probe.armed;
        v.triggered = m.probe.triggered;
        v.done = m.probe.done;
        v.latch = m.latch;
        v.placed = m.switches.probe.present;
        v.motor = m.switches.probeMotor;
        v.position = m.switches.probe.position;
        v.activeBelow = m.switches.probe.activeBelow;
        return v;
    });
}

int BoardSim::SetSpindleLoad(double factor) {
    // NaN, infinity, negative values and values above kMaxSpindleLoad are refused; 0 is accepted.
    if (!std::isfinite(factor) || factor < 0.0 || factor > kMaxSpindleLoad)
        return EINVAL;
    Machine(*impl_, [&](MachineState& m) { boardsim::SetSpindleLoad(m, factor); });
    return 0;
}

int BoardSim::SetSpindleDrive(double fullScaleRpm, double fullScaleHz) {
    // Both values must be finite and strictly above 0.
    if (!std::isfinite(fullScaleRpm) || !std::isfinite(fullScaleHz) || fullScaleRpm <= 0.0 ||
        fullScaleHz <= 0.0)
        return EINVAL;
    Machine(*impl_,
            [&](MachineState& m) { boardsim::SetSpindleDrive(m, fullScaleRpm, fullScaleHz); });
    return 0;
}

SpindleView BoardSim::Spindle() const {
    return Machine(*impl_, [](MachineState& m) {
        const SpindleState& s = m.spindle;
        SpindleView v;
        v.value = m.spindleValue;
        v.commandedRpm = s.commandedRpm;
        v.load = s.load;
        // Target and speed are held in thousandths of an rpm: 1500000 reads as 1500.0.
        v.targetRpm = float(double(s.target) / 1000.0);
        v.actualRpm = float(double(s.speed) / 1000.0);
        v.measuredRpm = m.spindleRpm;
        v.encoder = m.encoder;
        v.indexPulses = s.indexPulses;
        // Any nonzero spindle status flag counts as thread rpm low.
        v.threadRpmLow = SpindleStatusFlags(m) != 0;
        return v;
    });
}

float BoardSim::SpindleRpm() const {
    return Machine(*impl_, [](MachineState& m) { return m.spindleRpm; });
}
int32_t BoardSim::Encoder() const {
    return Machine(*impl_, [](MachineState& m) { return m.encoder; });
}

void BoardSim::SetThreadRpmLow(bool on) {
    Machine(*impl_, [&](MachineState& m) {
        m.spindle.rpmLowForced = on;
        // Turning the forcing off also drops a latched low state; turning it on only forces.
        if (!on)
            m.spindle.rpmLowLatched = false;
    });
}

} // namespace boardsim
