// The step generator. Positions are kept with wrapping 32-bit arithmetic,
// as the board's counters wrap, so a long run never hits undefined overflow.
#include "MotionExecutor.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "StepMath.h"

namespace boardsim {

namespace {

using Run = MotionState::Run;

// A ramp's velocities are in millionths of a step per millisecond.
constexpr int64_t kRampScale = kMicroSteps;

void Comment(MotionState& s, const std::string& text) {
    if (s.record != nullptr)
        s.record->Comment(text);
}

void Sample(MotionState& s, uint32_t t, int32_t moveId, int32_t line,
            const std::array<int32_t, motion::kMotors>& deltas,
            const std::array<int32_t, motion::kMotors>& positions) {
    if (s.record != nullptr)
        s.record->Sample(t, moveId, line, deltas, positions);
}

void FlushRecord(MotionState& s) {
    if (s.record != nullptr)
        s.record->Flush();
}

void Stop(MotionState& s, const char* event) {
    s.run = Run::Stopped;
    s.stopRequested = false;
    s.threading = false;
    s.rampVelocity = {};
    s.rampFraction = {};
    if (event != nullptr)
        Comment(s, event);
}

void ApplyMarker(MachineState& m, const MotionEntry& e) {
    MotionState& s = m.motion;
    switch (e.moveId) {
    case motion::kSyncOutputMarker: {
        // Cleared wins over set when a bit is in both masks.
        m.drivenOutputs = (m.drivenOutputs | e.SyncActive()) & ~e.SyncInactive();
        char text[64];
        std::snprintf(text, sizeof text, "sync active 0x%x inactive 0x%x", unsigned(e.SyncActive()),
                      unsigned(e.SyncInactive()));
        Comment(s, text);
        break;
    }
    case motion::kThreadingStartMarker:
        s.threading = true;
        Comment(s, "thread start");
        break;
    case motion::kThreadingStopMarker:
        s.threading = false;
        Comment(s, "thread stop");
        break;
    default:
        break;
    }
}

// Markers take no time: those at the head belong to the boundary that has
// just passed (or to now, when nothing runs ahead of them).
void DrainMarkers(MachineState& m) {
    MotionQueue& q = m.motion.queue;
    while (!q.Empty() && q.Front().IsMarker()) {
        const MotionEntry e = q.Front();
        q.Pop();
        ApplyMarker(m, e);
    }
}

// One millisecond of the ramp: each motor slows by its acceleration (a
// motor without one stops dead); whole steps are made, fractions carried.
void RampTick(MachineState& m, uint32_t t) {
    MotionState& s = m.motion;
    std::array<int32_t, motion::kMotors> deltas{};
    bool moving = false;
    for (size_t i = 0; i < deltas.size(); ++i) {
        const int64_t a = s.accelerations[i] > 0 ? s.accelerations[i] : 0;
        int64_t v = s.rampVelocity[i];
        const int64_t magnitude = a == 0 ? 0 : std::max<int64_t>(0, (v < 0 ? -v : v) - a);
        v = v < 0 ? -magnitude : magnitude;
        s.rampVelocity[i] = v;
        const int64_t travelled = s.rampFraction[i] + v;
        const int64_t steps = travelled / kRampScale; // toward zero, as the fraction's sign
        s.rampFraction[i] = travelled - steps * kRampScale;
        deltas[i] = int32_t(steps);
        m.positions[i] = AddSteps(m.positions[i], steps);
        moving = moving || v != 0;
    }
    if (!moving) {
        Stop(s, nullptr);
        return;
    }
    Sample(s, t, m.moveId, m.gcodeLine, deltas, m.positions);
}

// Decelerates from the last sample; a motor without an acceleration stops dead.
void StartRamp(MotionState& s) {
    s.stopRequested = false;
    s.threading = false;
    for (size_t i = 0; i < s.rampVelocity.size(); ++i) {
        s.rampVelocity[i] = s.accelerations[i] > 0 ? int64_t(s.lastDeltas[i]) * kRampScale : 0;
        s.rampFraction[i] = 0;
    }
    s.run = Run::Ramping;
}

// The queue ran dry while moving and nobody said STOP: a real step generator
// cannot stop a motor at speed, so it decelerates from the last sample.
void Underrun(MachineState& m, uint32_t t) {
    MotionState& s = m.motion;
    ++s.counters.underruns;
    m.systemErrorCode = motion::kUnderrunError;
    m.systemErrorText = kUnderrunText + std::to_string(m.moveId);
    Comment(s, "underrun");
    StartRamp(s);
    RampTick(m, t);
}

// The millisecond ending at board time t.
void Tick(MachineState& m, uint32_t t) {
    MotionState& s = m.motion;
    if (s.run == Run::Ramping) {
        RampTick(m, t);
        return;
    }
    DrainMarkers(m);
    if (s.queue.Empty()) {
        if (s.stopRequested)
            Stop(s, "stop");
        else
            Underrun(m, t);
        return;
    }
    const MotionEntry e = s.queue.Front();
    s.queue.Pop();
    for (size_t i = 0; i < e.deltas.size(); ++i)
        m.positions[i] = AddSteps(m.positions[i], e.deltas[i]);
    m.moveId = e.moveId;
    m.gcodeLine = e.line;
    s.lastDeltas = e.deltas;
    ++s.counters.executed;
    Sample(s, t, e.moveId, e.line, e.deltas, m.positions);
    DrainMarkers(m);
    if (s.queue.Empty() && s.stopRequested)
        Stop(s, "stop");
}

void NoteFree(MotionState& s) {
    const int32_t free = int32_t(s.queue.Free());
    if (free < s.counters.minFree)
        s.counters.minFree = free;
}

} // namespace

void MotionTick(MachineState& m, uint32_t t) {
    if (m.motion.run != Run::Stopped)
        Tick(m, t);
}

void FlushMotionRecord(MachineState& m) {
    FlushRecord(m.motion);
}

void QueueMotion(MachineState& m, const MotionEntry* entries, size_t count) {
    MotionState& s = m.motion;
    for (size_t i = 0; i < count; ++i)
        s.queue.Push(entries[i]);
    NoteFree(s);
    if (s.run == Run::Stopped && s.queue.HoldsSegment())
        s.run = Run::Moving;
    DrainMarkers(m);
    FlushRecord(s);
}

void RequestStop(MachineState& m) {
    MotionState& s = m.motion;
    switch (s.run) {
    case Run::Stopped:
        Stop(s, "stop");
        break;
    case Run::Moving:
        s.stopRequested = true;
        if (s.queue.Empty())
            Stop(s, "stop");
        break;
    case Run::Ramping:
        break; // already stopping, on its own
    }
    FlushRecord(s);
}

void FlushMotion(MachineState& m) {
    MotionState& s = m.motion;
    const bool busy = s.run != Run::Stopped || !s.queue.Empty();
    s.queue.Clear();
    Stop(s, busy ? "flush" : nullptr);
    FlushRecord(s);
}

void HaltMotion(MachineState& m) {
    MotionState& s = m.motion;
    s.queue.Clear();
    if (s.run == Run::Moving) {
        StartRamp(s);
        Comment(s, "probe halt");
    } else if (s.run == Run::Stopped) {
        s.stopRequested = false;
    }
    FlushRecord(s);
}

// The counter is renamed; the motor stays where it is on the machine, so
// its physical offset takes up the difference.
void SetMotorPosition(MachineState& m, int motor, int32_t position) {
    const size_t i = size_t(motor);
    int32_t& offset = m.switches.offsets[i];
    offset = int32_t(uint32_t(offset) + uint32_t(m.positions[i]) - uint32_t(position));
    m.positions[i] = position;
    Comment(m.motion, "spos m=" + std::to_string(motor) + " " + std::to_string(position));
    FlushRecord(m.motion);
}

int32_t FreeEntriesReported(const MachineState& m) {
    const MotionState& s = m.motion;
    return s.freeOverride >= 0 ? s.freeOverride : int32_t(s.queue.Free());
}

bool DeviceStopped(const MachineState& m) {
    return m.motion.run == Run::Stopped && !m.homing.AnyMoving();
}

uint16_t MotionStatusFlags(const MachineState& m) {
    uint16_t flags = 0;
    if (m.motion.threading)
        flags |= proto::stat::kFlagThreading;
    if (DeviceStopped(m))
        flags |= proto::stat::kFlagStopped;
    return flags;
}

} // namespace boardsim
