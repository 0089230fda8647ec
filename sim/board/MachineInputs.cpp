// The input pins: control levels with the simulated sources driven over them.
#include "MachineInputs.h"

namespace boardsim {

namespace {

// Which pins the simulated sources drive, and which of them are active now.
struct DrivenPins {
    uint32_t owned = 0;
    uint32_t active = 0;
    uint32_t activeHigh = 0;

    void Add(const SignalMapView& map, int role, bool isActive) {
        const uint32_t mask = map.roleMasks[size_t(role)];
        owned |= mask;
        activeHigh |= map.activeHigh[size_t(role)] & mask;
        if (isActive)
            active |= mask;
    }
};

} // namespace

int32_t PhysicalPosition(const MachineState& m, int motor) {
    const size_t i = size_t(motor);
    return int32_t(uint32_t(m.positions[i]) + uint32_t(m.switches.offsets[i]));
}

int32_t CounterAt(const MachineState& m, int motor, int32_t physical) {
    return int32_t(uint32_t(physical) - uint32_t(m.switches.offsets[size_t(motor)]));
}

// A pin several sources share is active when any of them is; an owned pin
// whose sources are all inactive reads its inactive level, whatever the
// control channel set.
uint32_t EffectiveInputs(const MachineState& m) {
    const SignalMapView& map = m.signalMap;
    if (!map.received)
        return m.inputs;
    DrivenPins pins;
    const SwitchSet& sw = m.switches;
    for (int motor = 0; motor < 4; ++motor) {
        const MotorSwitches& s = sw.motors[size_t(motor)];
        const int32_t at = PhysicalPosition(m, motor);
        if (s.limitPlus.present)
            pins.Add(map, LimitPlusRole(motor), s.limitPlus.ActiveAt(at));
        if (s.limitMinus.present)
            pins.Add(map, LimitMinusRole(motor), s.limitMinus.ActiveAt(at));
        if (s.home.present)
            pins.Add(map, HomeRole(motor), s.home.ActiveAt(at));
    }
    if (sw.probe.present)
        pins.Add(map, proto::map::kRoleProbe,
                 sw.probe.ActiveAt(PhysicalPosition(m, sw.probeMotor)));
    if (m.spindle.commanded)
        pins.Add(map, proto::map::kRoleIndex, m.spindle.indexHigh);
    // An owned pin is high when active and active-high, or inactive and active-low.
    const uint32_t driven = ~(pins.active ^ pins.activeHigh) & pins.owned;
    return (m.inputs & ~pins.owned) | driven;
}

bool RoleMapped(const MachineState& m, int role) {
    return m.signalMap.received && m.signalMap.roleMasks[size_t(role)] != 0;
}

bool RoleActive(const MachineState& m, int role, uint32_t ignored) {
    const SignalMapView& map = m.signalMap;
    if (!map.received)
        return false;
    const uint32_t mask = map.roleMasks[size_t(role)] & ~ignored;
    if (mask == 0)
        return false;
    const uint32_t atActiveLevel = ~(EffectiveInputs(m) ^ map.activeHigh[size_t(role)]) & mask;
    return atActiveLevel != 0;
}

} // namespace boardsim
