// What the board keeps of each motor's homing: the request's parameters in
// the units of the millisecond loop and where the motor is in its homing.
// The state codes STAT reports are BoardSim.h's HomingCode.
#pragma once

#include <array>
#include <cstdint>

#include "BoardSim.h"

namespace boardsim {

struct HomingMotor {
    uint8_t state = kHomingIdle;
    // From the queue request. Speeds in millionths of a step per
    // millisecond, accelerations in millionths of a step per millisecond
    // per millisecond (numerically steps/s^2).
    int8_t towards = -1; // the direction of the switch: -1 or +1
    int64_t velocity = 0;
    int64_t acceleration = 0;
    int64_t backOffVelocity = 0;
    int64_t backOffAcceleration = 0;
    int32_t clearDistance = 0; // steps beyond the switch's release edge

    // The run.
    int8_t heading = 0;           // the direction the motor moves now
    int64_t speed = 0;            // millionths of a step per millisecond
    int64_t fraction = 0;         // of a step not yet made
    int64_t travelled = 0;        // whole steps since the seek or the back-off began
    int32_t target = 0;           // the physical position the clear move ends at
    int64_t stopAcceleration = 0; // of the stop after a fault
    uint8_t failure = 0;          // reported once that stop has ended

    bool Moving() const { return state >= kHomingAccelerating && state <= kHomingStopping; }
};

struct HomingMotors {
    std::array<HomingMotor, 4> motors;
    // Most steps a seek for the switch (or a back-off for its release)
    // makes before the motor fails; 0: no limit.
    uint32_t maxTravel = 0;

    bool AnyMoving() const {
        for (const HomingMotor& h : motors)
            if (h.Moving())
                return true;
        return false;
    }
};

} // namespace boardsim
