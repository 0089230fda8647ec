// The machine's switches: per motor a home switch and two limit switches
// at physical positions, and the probe on one motor. Tests and the control
// channel place them; the input pins the signal map names for their roles
// follow them as the motors move.
#pragma once

#include <array>
#include <cstdint>

namespace boardsim {

// A switch on one axis: active at or below (or at or above) its position.
struct SwitchPoint {
    bool present = false;
    int32_t position = 0;
    bool activeBelow = true;

    bool ActiveAt(int32_t physical) const {
        return present && (activeBelow ? physical <= position : physical >= position);
    }
};

struct MotorSwitches {
    SwitchPoint home;
    SwitchPoint limitPlus;  // active at or above
    SwitchPoint limitMinus; // active at or below
};

struct SwitchSet {
    std::array<MotorSwitches, 4> motors;
    SwitchPoint probe;
    int probeMotor = 0;
    // Physical position = step counter + offset, wrapping as the counter
    // does. SPOS renames the counter and moves the offset, so the switches
    // stay where they are on the machine.
    std::array<int32_t, 4> offsets{};
};

} // namespace boardsim
