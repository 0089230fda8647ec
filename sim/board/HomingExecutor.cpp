// The homing phases, one millisecond at a time, in whole steps.
#include "HomingExecutor.h"

#include <algorithm>
#include <string>

#include "MachineInputs.h"
#include "StepMath.h"

namespace boardsim {

namespace {

void SetState(MachineState& m, int motor, uint8_t state) {
    m.homing.motors[size_t(motor)].state = state;
    const bool changed = m.homingStates[size_t(motor)] != state;
    m.homingStates[size_t(motor)] = state;
    if (changed && m.motion.record != nullptr)
        m.motion.record->Comment("home m=" + std::to_string(motor) + " state " +
                                 std::to_string(state));
}

// Ends the motor's motion at once and reports `code`.
void Finish(MachineState& m, int motor, uint8_t code) {
    HomingMotor& h = m.homing.motors[size_t(motor)];
    h.speed = 0;
    h.fraction = 0;
    SetState(m, motor, code);
}

// A fault the motor ramps down from; the code follows once it stands.
void BeginStop(MachineState& m, int motor, uint8_t failure, int64_t acceleration) {
    HomingMotor& h = m.homing.motors[size_t(motor)];
    h.failure = failure;
    h.stopAcceleration = acceleration;
    SetState(m, motor, kHomingStopping);
}

bool OnHomeSwitch(const MachineState& m, int motor) {
    return RoleActive(m, HomeRole(motor));
}

// The limit ahead of the motor. A pin the home switch shares is not a limit
// while homing, or a machine that homes onto its limit switch could not home.
bool LimitAhead(const MachineState& m, int motor, int heading) {
    const uint32_t homePins = m.signalMap.roleMasks[size_t(HomeRole(motor))];
    return RoleActive(m, heading > 0 ? LimitPlusRole(motor) : LimitMinusRole(motor), homePins);
}

// The switch has released at the motor's position: the clear move ends
// clearDistance beyond it.
void BeginClear(MachineState& m, int motor) {
    HomingMotor& h = m.homing.motors[size_t(motor)];
    const int32_t release = PhysicalPosition(m, motor);
    h.target = AddSteps(release, int64_t(h.heading) * h.clearDistance);
    if (h.clearDistance == 0)
        Finish(m, motor, kHomingDone);
    else
        SetState(m, motor, kHomingClearing);
}

void BeginBackOff(MachineState& m, int motor) {
    HomingMotor& h = m.homing.motors[size_t(motor)];
    h.heading = int8_t(-h.towards);
    h.speed = 0;
    h.fraction = 0;
    h.travelled = 0;
    SetState(m, motor, kHomingBackingOff);
    if (!OnHomeSwitch(m, motor))
        BeginClear(m, motor);
}

// The speed for this millisecond, from the phase the motor is in at its start.
void UpdateSpeed(HomingMotor& h) {
    switch (h.state) {
    case kHomingAccelerating:
    case kHomingSeeking:
        h.speed = std::min(h.speed + h.acceleration, h.velocity);
        break;
    case kHomingPassing:
        h.speed = std::max<int64_t>(h.speed - h.acceleration, 0);
        break;
    case kHomingBackingOff:
    case kHomingClearing:
        h.speed = std::min(h.speed + h.backOffAcceleration, h.backOffVelocity);
        break;
    case kHomingStopping:
        h.speed = std::max<int64_t>(h.speed - h.stopAcceleration, 0);
        break;
    default:
        break;
    }
}

// What one step just made changes: the switch found or released, the
// travel used up, the clear move's end.
void AfterStep(MachineState& m, int motor) {
    HomingMotor& h = m.homing.motors[size_t(motor)];
    const uint32_t maxTravel = m.homing.maxTravel;
    switch (h.state) {
    case kHomingAccelerating:
    case kHomingSeeking:
        ++h.travelled;
        if (OnHomeSwitch(m, motor))
            SetState(m, motor, kHomingPassing);
        else if (maxTravel != 0 && h.travelled >= int64_t(maxTravel))
            BeginStop(m, motor, kHomingNotFound, h.acceleration);
        break;
    case kHomingBackingOff:
        ++h.travelled;
        if (!OnHomeSwitch(m, motor))
            BeginClear(m, motor);
        else if (maxTravel != 0 && h.travelled >= int64_t(maxTravel))
            BeginStop(m, motor, kHomingNotReleased, h.backOffAcceleration);
        break;
    case kHomingClearing:
        if (PhysicalPosition(m, motor) == h.target)
            Finish(m, motor, kHomingDone);
        break;
    default:
        break;
    }
}

void MotorTick(MachineState& m, int motor) {
    HomingMotor& h = m.homing.motors[size_t(motor)];
    UpdateSpeed(h);
    h.fraction += h.speed;
    const int64_t steps = h.fraction / kMicroSteps;
    h.fraction -= steps * kMicroSteps;
    for (int64_t k = 0; k < steps && h.Moving(); ++k) {
        if (LimitAhead(m, motor, h.heading)) {
            Finish(m, motor, h.state == kHomingStopping ? h.failure : uint8_t(kHomingLimitHit));
            return;
        }
        m.positions[size_t(motor)] = AddSteps(m.positions[size_t(motor)], h.heading);
        AfterStep(m, motor);
    }
    // Transitions at the end of the millisecond, on the speed reached.
    if (h.state == kHomingAccelerating && h.speed == h.velocity)
        SetState(m, motor, kHomingSeeking);
    else if (h.state == kHomingPassing && h.speed == 0)
        BeginBackOff(m, motor);
    else if (h.state == kHomingStopping && h.speed == 0)
        Finish(m, motor, h.failure);
}

} // namespace

void QueueHoming(MachineState& m, const HomingRequest& r) {
    HomingMotor& h = m.homing.motors[size_t(r.motor)];
    h = HomingMotor{};
    h.towards = r.towardsPlus ? 1 : -1;
    // steps/s is a thousandth of a step per millisecond: 1000 millionths.
    h.velocity = int64_t(r.velocity) * 1000;
    h.acceleration = r.acceleration;
    h.backOffVelocity = int64_t(r.backOffVelocity) * 1000;
    h.backOffAcceleration = r.backOffAcceleration;
    h.clearDistance = r.clearDistance;
    SetState(m, r.motor, kHomingQueued);
}

bool StartHoming(MachineState& m) {
    bool started = false;
    for (int motor = 0; motor < 4; ++motor) {
        HomingMotor& h = m.homing.motors[size_t(motor)];
        if (h.state != kHomingQueued)
            continue;
        h.heading = h.towards;
        h.speed = 0;
        h.fraction = 0;
        h.travelled = 0;
        SetState(m, motor, kHomingAccelerating);
        started = true;
    }
    return started;
}

void ReleaseHoming(MachineState& m, int motor) {
    m.homing.motors[size_t(motor)] = HomingMotor{};
    SetState(m, motor, kHomingIdle);
}

void HomingTick(MachineState& m) {
    for (int motor = 0; motor < 4; ++motor) {
        if (m.homing.motors[size_t(motor)].Moving())
            MotorTick(m, motor);
    }
}

void FailHoming(MachineState& m, uint8_t code) {
    for (int motor = 0; motor < 4; ++motor) {
        const HomingMotor& h = m.homing.motors[size_t(motor)];
        if (h.Moving() || h.state == kHomingQueued)
            Finish(m, motor, code);
    }
}

bool FailOneHoming(MachineState& m, int motor) {
    const HomingMotor& h = m.homing.motors[size_t(motor)];
    if (!h.Moving() && h.state != kHomingQueued)
        return false;
    Finish(m, motor, kHomingFault);
    return true;
}

void StopHoming(MachineState& m) {
    for (int motor = 0; motor < 4; ++motor) {
        HomingMotor& h = m.homing.motors[size_t(motor)];
        switch (h.state) {
        case kHomingQueued:
            Finish(m, motor, kHomingStopped);
            break;
        case kHomingAccelerating:
        case kHomingSeeking:
        case kHomingPassing:
            BeginStop(m, motor, kHomingStopped, h.acceleration);
            break;
        case kHomingBackingOff:
        case kHomingClearing:
            BeginStop(m, motor, kHomingStopped, h.backOffAcceleration);
            break;
        default:
            break;
        }
    }
}

} // namespace boardsim
