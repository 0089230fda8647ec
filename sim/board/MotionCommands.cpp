// The motion commands. A MOVE is taken whole or not at all, so the plug-in
// can send the same packet again after a refusal without doubling entries.
// The command table has checked each request's size.
#include "MotionCommands.h"

#include <algorithm>

#include "HomingExecutor.h"
#include "MotionExecutor.h"
#include "ProbeMonitor.h"
#include "SignalMap.h"

namespace boardsim {

// After the probe touched, MOVEs are acknowledged and dropped, so the
// plug-in's stream runs out without errors while the motors stop.
void HandleMove(BoardContext& ctx, const Request& request, Answer& answer) {
    MachineState& m = ctx.machine;
    MotionState& s = m.motion;
    const uint32_t count = request.Word();
    const size_t held = (request.len - motion::kMoveEntriesAt) / motion::kMoveEntrySize;
    int32_t status = proto::PKT_OK;
    bool discard = false;
    if (count < 1 || count > motion::kMoveMaxEntries || count != held)
        status = proto::PKT_INVALID_PARAM;
    else if (!m.enabled)
        status = EStopActive(m) ? proto::PKT_ESTOP_ACTIVE : motion::kNotAllowed;
    else if (ProbeDiscardsMoves(m))
        discard = true;
    else if (m.homing.AnyMoving())
        status = motion::kNotAllowed; // homing owns the motors
    else if (s.run == MotionState::Run::Ramping)
        status = motion::kNotAllowed; // stopping on its own after an underrun
    else if (s.queue.Free() < count)
        status = motion::kQueueFull;
    MakeAck(answer, proto::kMOVE, status);
    if (discard)
        ++s.counters.movesDiscarded;
    if (status != proto::PKT_OK || discard)
        return;
    MotionEntry entries[motion::kMoveMaxEntries];
    for (size_t k = 0; k < count; ++k)
        entries[k] =
            ReadMotionEntry(request.data + motion::kMoveEntriesAt + motion::kMoveEntrySize * k);
    QueueMotion(m, entries, count);
}

// A board must always be able to stop, so STOP is never refused. Homing
// motors ramp down and fail.
void HandleStop(BoardContext& ctx, const Request& request, Answer& answer) {
    RequestStop(ctx.machine);
    StopHoming(ctx.machine);
    MakeAck(answer, proto::kSTOP, proto::PKT_OK);
}

// All flags are checked before any motor is set.
void HandleSpos(BoardContext& ctx, const Request& request, Answer& answer) {
    const uint8_t* flags = request.data + motion::kSposFlags;
    for (int i = 0; i < motion::kMotors; ++i) {
        if (flags[i] > 1) {
            MakeAck(answer, proto::kSPOS, proto::PKT_INVALID_PARAM);
            return;
        }
    }
    for (int i = 0; i < motion::kMotors; ++i) {
        if (flags[i] == 1)
            SetMotorPosition(ctx.machine, i,
                             proto::GetI32(request.data + motion::kSposPositions + 4 * size_t(i)));
    }
    MakeAck(answer, proto::kSPOS, proto::PKT_OK);
}

void HandleCfg(BoardContext& ctx, const Request& request, Answer& answer) {
    MotionState& s = ctx.machine.motion;
    std::copy_n(request.data, motion::kCfgSize, s.cfg.begin());
    s.cfgReceived = true;
    for (size_t i = 0; i < s.accelerations.size(); ++i)
        s.accelerations[i] = proto::GetI32(request.data + motion::kCfgAccelerations + 4 * i);
    MakeAck(answer, proto::kCFG, proto::PKT_OK);
}

} // namespace boardsim
