// The host API of the motion planner and of the motion device's reports:
// samples, sync outputs, pushed positions and velocities, still motors,
// synchronisation, clearing and the probe's touch.
#include <cmath>

#include "CoreExport.h"
#include "SignalLogic.h"

// Gives each function C linkage, so it is exported under its unmangled name, along with the core's
// export attribute.
#define EXPORT extern "C" VEXL_CORE_EXPORT

namespace {

// Resolves the motor within the instance before calling fn with it; an unknown motor number gives
// kMcMotorNotFound and fn is not called.
template <typename Fn> int32_t WithMotor(MINSTANCE inst, int32_t motor, Fn&& fn) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) -> int32_t {
        MotorState* m = s.Motor(motor);
        if (m == nullptr)
            return kMcMotorNotFound;
        return fn(s, index, *m, out);
    });
}

} // namespace

EXPORT int32_t mcMotionSetCycleTime(MINSTANCE inst, double seconds) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        // Written as a negation so that NaN, for which every comparison is false, is refused too;
        // 0.001 passes, while 0 and 0.2 do not.
        if (!(seconds > 0.0 && seconds <= 0.1))
            return kMcInvalidParameter;
        s.cycleTime = seconds;
        s.planner.SetCycleTime(seconds);
        return kMcOk;
    });
}

EXPORT int32_t mcMotionCyclePlannerEx(MINSTANCE inst, McPlannerSample* sample) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        if (sample == nullptr)
            return kMcInvalidArg;
        if (!s.motionDevice)
            return kMcNotNow; // the planner runs on the host's own clock
        HostPlannerStep(index, s, sample, false);
        return kMcOk;
    });
}

EXPORT int32_t mcMotionGetSyncOutput(MINSTANCE inst, int32_t queue, HMCIO* io, int32_t* state) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (io == nullptr || state == nullptr)
            return kMcInvalidArg;
        auto it = s.syncQueues.find(queue);
        // Both a missing and an empty queue give kMcNoData, and an empty one is erased as it is
        // found, so the map keeps no empty queues after a read.
        if (it == s.syncQueues.end() || it->second.empty()) {
            if (it != s.syncQueues.end())
                s.syncQueues.erase(it);
            return kMcNoData;
        }
        *io = it->second.front().io;
        *state = it->second.front().state;
        // Outputs come out in the order they were queued, one per call.
        it->second.erase(it->second.begin());
        return kMcOk;
    });
}

EXPORT int32_t mcMotionSetPos(MINSTANCE inst, int32_t motor, double counts) {
    return WithMotor(inst, motor, [&](InstanceState& s, int32_t, MotorState& m, Outbox&) {
        // Non-finite counts are refused before anything is stored; both returns are cast to
        // int32_t so the lambda's deduced return type is the same on each path.
        if (!std::isfinite(counts))
            return static_cast<int32_t>(kMcInvalidParameter);
        m.reportedPos = counts;
        m.reported = true;
        // Besides the motor's reported position, the value and its bit in pushedMask are kept for
        // mcMotionSync and mcMotionSetProbeComplete, which restart the planner from them; motor 2
        // sets bit 0x4.
        s.pushedPos[static_cast<size_t>(motor)] = counts;
        s.pushedMask |= 1u << motor;
        return static_cast<int32_t>(kMcOk);
    });
}

EXPORT int32_t mcMotionSetVel(MINSTANCE inst, int32_t motor, double countsPerSec) {
    return WithMotor(inst, motor, [&](InstanceState&, int32_t, MotorState& m, Outbox&) {
        if (!std::isfinite(countsPerSec))
            return static_cast<int32_t>(kMcInvalidParameter);
        m.reportedVel = countsPerSec;
        return static_cast<int32_t>(kMcOk);
    });
}

EXPORT int32_t mcMotionSetStill(MINSTANCE inst, int32_t motor) {
    return WithMotor(inst, motor, [&](InstanceState& s, int32_t, MotorState&, Outbox&) {
        s.planner.SetStill(motor);
        return static_cast<int32_t>(kMcOk);
    });
}

EXPORT int32_t mcMotionSetMoveID(MINSTANCE inst, int32_t moveId) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        s.reportedMoveId = moveId;
        return kMcOk;
    });
}

EXPORT int32_t mcMotionSync(MINSTANCE inst) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        s.planner.Sync(s.pushedPos, s.pushedMask);
        // Sync outputs queued for the old plan are dropped; pushedMask is not cleared here.
        s.syncQueues.clear();
        return kMcOk;
    });
}

EXPORT int32_t mcMotionClearPlanner(MINSTANCE inst) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        s.planner.Clear();
        s.syncQueues.clear();
        return kMcOk;
    });
}

EXPORT int32_t mcMotionSetProbePos(MINSTANCE inst, int32_t motor, double counts) {
    return WithMotor(inst, motor, [&](InstanceState& s, int32_t, MotorState& m, Outbox&) {
        if (!std::isfinite(counts))
            return static_cast<int32_t>(kMcInvalidParameter);
        // Only the probe position and the touch flag are set; the probe move ends in
        // mcMotionSetProbeComplete.
        m.probePos = counts;
        s.probeTouched = true;
        return static_cast<int32_t>(kMcOk);
    });
}

EXPORT int32_t mcMotionSetProbeComplete(MINSTANCE inst) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) -> int32_t {
        ++s.probeCompletes;
        s.planner.EndProbeMove();
        // The machine is where the device says it stopped: the host goes on
        // from the positions pushed with mcMotionSetPos.
        s.planner.Sync(s.pushedPos, s.pushedMask);
        // The cycle ends now: the queued end-of-probe message is sent at once.
        bool pending = false;
        // Every queued MSG_PROBE_DONE is removed, however many there are, and at most one is sent
        // in their place; erase returns the next iterator, so the loop advances only when nothing
        // was erased.
        for (auto it = s.events.begin(); it != s.events.end();) {
            if (it->second.msg == MSG_PROBE_DONE) {
                it = s.events.erase(it);
                pending = true;
            } else {
                ++it;
            }
        }
        if (pending)
            out.Later(index, MSG_PROBE_DONE, 0, 0);
        return kMcOk;
    });
}
