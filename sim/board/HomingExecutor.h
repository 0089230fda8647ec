// Homing in the board's millisecond loop. Each started motor seeks its own
// home switch (a gantry's two motors each end square on theirs): it
// accelerates towards the switch, decelerates past it once it is active,
// backs off slowly until it releases, then moves the clear distance beyond
// that release edge and stops there, exactly. Switches are checked after
// every step, so where a motor stops does not depend on its speed.
// Callers hold the board's state lock.
#pragma once

#include <cstdint>

#include "MachineState.h"

namespace boardsim {

// A queue request, checked by the HOME handler.
struct HomingRequest {
    int motor = 0;
    bool towardsPlus = false;
    int32_t velocity = 0;            // steps/s
    int32_t acceleration = 0;        // steps/s^2
    int32_t backOffVelocity = 0;     // steps/s
    int32_t backOffAcceleration = 0; // steps/s^2
    int32_t clearDistance = 0;       // steps
};

// The fastest homing the step generator makes, in steps/s.
constexpr int32_t kMaxHomingVelocity = 1000000;

void QueueHoming(MachineState& m, const HomingRequest& request);
// Starts every queued motor; false when none was queued.
bool StartHoming(MachineState& m);
// "Motor done": the motor goes back to idle (its state to 0).
void ReleaseHoming(MachineState& m, int motor);
// One millisecond of every homing motor.
void HomingTick(MachineState& m);
// The enable dropped: queued and running motors stop at once and fail.
void FailHoming(MachineState& m, uint8_t code);
// STOP: running motors ramp down and fail; queued ones fail.
void StopHoming(MachineState& m);
// One motor's drive fails: a queued or running motor stops at once with
// kHomingFault. False when the motor is not homing.
bool FailOneHoming(MachineState& m, int motor);

} // namespace boardsim
