// HOME's checks; the homing itself is HomingExecutor's. A refused request
// changes nothing.
#include "HomingCommands.h"

#include "HomingExecutor.h"
#include "MachineInputs.h"
#include "MachineLayout.h"
#include "MotionExecutor.h"
#include "SignalMap.h"

namespace boardsim {

namespace {

namespace hm = proto::home;

constexpr int32_t kHomeSwitchMissing = 4;
constexpr int32_t kOnHomeSwitch = 5;
constexpr int32_t kAlreadyHoming = 8;

int32_t Field(const Request& request, size_t offset) {
    return proto::GetI32(request.data + offset);
}

bool ValidSpeed(int32_t velocity) {
    return velocity >= 1 && velocity <= kMaxHomingVelocity;
}

// Why the machine cannot home now, or PKT_OK.
int32_t MachineRefusal(const MachineState& m) {
    if (EStopActive(m))
        return proto::PKT_ESTOP_ACTIVE;
    if (!m.enabled)
        return motion::kNotAllowed;
    if (!DeviceStopped(m) || !m.motion.queue.Empty())
        return motion::kNotAllowed; // the motion queue owns the motors
    return proto::PKT_OK;
}

int32_t Queue(MachineState& m, const Request& request, int motor) {
    HomingRequest r;
    r.motor = motor;
    const int32_t direction = Field(request, hm::kDirection);
    r.towardsPlus = direction == 1;
    r.velocity = Field(request, hm::kVelocity);
    r.acceleration = Field(request, hm::kAcceleration);
    r.backOffVelocity = Field(request, hm::kBackOffVelocity);
    r.backOffAcceleration = Field(request, hm::kBackOffAcceleration);
    r.clearDistance = Field(request, hm::kClearDistance);
    if ((direction != 0 && direction != 1) || !ValidSpeed(r.velocity) || r.acceleration < 1 ||
        !ValidSpeed(r.backOffVelocity) || r.backOffAcceleration < 1 || r.clearDistance < 0)
        return proto::PKT_INVALID_PARAM;
    const HomingMotor& h = m.homing.motors[size_t(motor)];
    if (EStopActive(m))
        return proto::PKT_ESTOP_ACTIVE;
    if (h.state == kHomingQueued || h.Moving())
        return kAlreadyHoming;
    // Ended and not yet released with motor done: the board keeps the
    // motor's result until the host has taken it.
    if (h.state != kHomingIdle)
        return proto::PKT_INVALID_PARAM;
    if (const int32_t refusal = MachineRefusal(m); refusal != proto::PKT_OK)
        return refusal;
    if (!RoleMapped(m, HomeRole(motor)))
        return kHomeSwitchMissing;
    if (RoleActive(m, HomeRole(motor)))
        return kOnHomeSwitch;
    QueueHoming(m, r);
    return proto::PKT_OK;
}

} // namespace

void HandleHome(BoardContext& ctx, const Request& request, Answer& answer) {
    MachineState& m = ctx.machine;
    const int32_t motor = Field(request, hm::kMotor);
    int32_t status = proto::PKT_OK;
    if (motor == hm::kStartQueue) {
        status = MachineRefusal(m);
        if (status == proto::PKT_OK && !StartHoming(m))
            status = motion::kNotAllowed; // nothing queued
    } else if (motor < 0 || motor > 3) {
        status = proto::PKT_INVALID_PARAM;
    } else if (Field(request, hm::kVelocity) == 0 && Field(request, hm::kAcceleration) == 0) {
        // Motor done; a motor still moving must be stopped first.
        if (m.homing.motors[size_t(motor)].Moving())
            status = motion::kNotAllowed;
        else
            ReleaseHoming(m, motor);
    } else {
        status = Queue(m, request, motor);
    }
    MakeAck(answer, proto::kHOME, status);
}

} // namespace boardsim
