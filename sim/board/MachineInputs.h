// What the board's input pins read. The control channel sets levels; the
// machine's switches, the probe and the spindle's index pulse drive the
// pins the signal map names for their roles, at each role's active level,
// over those. A role is active when any of its pins is at its active level.
#pragma once

#include <cstdint>

#include "MachineState.h"

namespace boardsim {

// The signal map's per-motor roles.
constexpr int LimitPlusRole(int motor) {
    return 3 * motor;
}
constexpr int LimitMinusRole(int motor) {
    return 3 * motor + 1;
}
constexpr int HomeRole(int motor) {
    return 3 * motor + 2;
}

// The motor's step counter plus its offset (wrapping as the counter does).
int32_t PhysicalPosition(const MachineState& m, int motor);
// The counter the motor shows at a physical position.
int32_t CounterAt(const MachineState& m, int motor, int32_t physical);

// The pins as STAT reports them.
uint32_t EffectiveInputs(const MachineState& m);
// Whether the map gives the role any pin (false without a map).
bool RoleMapped(const MachineState& m, int role);
// Whether one of the role's pins, other than those in `ignored`, is at its
// active level. False without a map.
bool RoleActive(const MachineState& m, int role, uint32_t ignored = 0);

} // namespace boardsim
