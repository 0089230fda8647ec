// The host API for axes and motors: records (written to the profile when
// set), positions, home positions and the end of an axis's homing.
#include <cmath>

#include "CoreExport.h"
#include "SignalLogic.h"

// Gives each function C linkage and the core's export attribute, so the loader finds it by its
// plain name.
#define EXPORT extern "C" VEXL_CORE_EXPORT

namespace {

// Axis numbers 0 to kMcMaxAxes - 1; every function here answers kMcAxisNotFound for any other.
bool ValidAxis(int32_t axis) {
    return axis >= 0 && axis < kMcMaxAxes;
}

} // namespace

// The axis is checked before the pointer, so a bad axis with a null info still gives
// kMcAxisNotFound.
EXPORT int32_t mcAxisGetInfoStruct(MINSTANCE inst, int32_t axis, McAxisInfo* info) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (!ValidAxis(axis))
            return kMcAxisNotFound;
        if (info == nullptr)
            return kMcInvalidArg;
        *info = s.axes[static_cast<size_t>(axis)];
        return kMcOk;
    });
}

EXPORT int32_t mcAxisSetInfoStruct(MINSTANCE inst, int32_t axis, const McAxisInfo* info) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        if (!ValidAxis(axis))
            return kMcAxisNotFound;
        // A non-finite home offset or speed percent is rejected before anything is stored.
        if (info == nullptr || !std::isfinite(info->homeOffset) ||
            !std::isfinite(info->homeSpeedPercent))
            return kMcInvalidArg;
        // Each motor slot must hold -1 or a motor number below kMcMaxMotors; one bad slot rejects
        // the whole record and leaves the stored one as it was.
        for (int32_t slot = 0; slot < kMcAxisMotorSlots; ++slot) {
            if (info->motors[slot] < -1 || info->motors[slot] >= kMcMaxMotors)
                return kMcMotorNotFound;
        }
        McAxisInfo& target = s.axes[static_cast<size_t>(axis)];
        // A copy of the old record, so that the id and name can be put back after the caller's
        // record overwrites them.
        const McAxisInfo keep = target;
        target = *info;
        target.id = keep.id; // the host's own fields
        std::copy(std::begin(keep.name), std::end(keep.name), std::begin(target.name));
        // The record is saved to the profile and the kinematics are refreshed only after the new
        // values are in place.
        HostModel::Instance().SaveAxis(index, axis);
        HostModel::RefreshKinematics(s);
        return kMcOk;
    });
}

EXPORT int32_t mcAxisGetPos(MINSTANCE inst, int32_t axis, double* pos) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (!ValidAxis(axis))
            return kMcAxisNotFound;
        if (pos == nullptr)
            return kMcInvalidArg;
        // Where the machine is: the master motor's reported position.
        const int32_t master = s.axes[static_cast<size_t>(axis)].motors[0];
        const MotorState* motor = s.Motor(master);
        if (motor != nullptr && motor->info.axis == axis && motor->info.countsPerUnit != 0.0)
            *pos = motor->reportedPos / motor->info.countsPerUnit;
        else
            *pos = s.planner.AxisPositions()[static_cast<size_t>(axis)];
        return kMcOk;
    });
}

EXPORT int32_t mcAxisHomeCompleteWithStatus(MINSTANCE inst, int32_t axis, int32_t success) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) -> int32_t {
        if (!ValidAxis(axis))
            return kMcAxisNotFound;
        HomingState& homing = s.homing;
        // Only the axis that the running homing is waiting for can be answered; a late or stray
        // answer changes nothing.
        if (!homing.running || homing.axis != axis)
            return kMcNotNow; // nobody asked for this axis
        homing.answered = true;
        homing.success = success != 0;
        // On success, axes 0 to 5 set signal 1129 + axis (axis 2 sets 1131); axes 6 and above set
        // no signal.
        if (homing.success && axis < 6)
            signallogic::SetSignal(s, index, 1129 + axis, true, out); // "X Homed" ...
        return kMcOk;
    });
}

EXPORT int32_t mcMotorGetInfoStruct(MINSTANCE inst, int32_t motor, McMotorInfo* info) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        const MotorState* m = s.Motor(motor);
        if (m == nullptr)
            return kMcMotorNotFound;
        if (info == nullptr)
            return kMcInvalidArg;
        *info = m->info;
        return kMcOk;
    });
}

EXPORT int32_t mcMotorSetInfoStruct(MINSTANCE inst, int32_t motor, const McMotorInfo* info) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        MotorState* m = s.Motor(motor);
        if (m == nullptr)
            return kMcMotorNotFound;
        // Zero or non-finite counts per unit, maximum velocity or acceleration are rejected;
        // mcAxisGetPos divides by counts per unit.
        if (info == nullptr || !std::isfinite(info->countsPerUnit) || info->countsPerUnit == 0.0 ||
            !std::isfinite(info->maxVelocity) || !std::isfinite(info->maxAccel))
            return kMcInvalidArg;
        // The motor's axis is taken from the stored record, and the id from the motor number, so
        // neither can be changed through this call.
        const int32_t axis = m->info.axis;
        m->info = *info;
        m->info.id = motor;
        m->info.axis = axis;
        HostModel::Instance().SaveMotor(index, motor);
        HostModel::RefreshKinematics(s);
        return kMcOk;
    });
}

// Only marks the motor registered; nothing else changes.
EXPORT int32_t mcMotorRegister(MINSTANCE inst, int32_t motor) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        MotorState* m = s.Motor(motor);
        if (m == nullptr)
            return kMcMotorNotFound;
        m->registered = true;
        return kMcOk;
    });
}

EXPORT int32_t mcMotorSetHomePos(MINSTANCE inst, int32_t motor, int32_t counts) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        MotorState* m = s.Motor(motor);
        if (m == nullptr)
            return kMcMotorNotFound;
        // Stored as given, in counts, with no range check.
        m->homePos = counts;
        return kMcOk;
    });
}

EXPORT int32_t mcMotorGetPos(MINSTANCE inst, int32_t motor, double* counts) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        const MotorState* m = s.Motor(motor);
        if (m == nullptr)
            return kMcMotorNotFound;
        if (counts == nullptr)
            return kMcInvalidArg;
        *counts = m->reportedPos;
        return kMcOk;
    });
}
