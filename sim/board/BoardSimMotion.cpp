// BoardSim's view of the motion queue and its execution record. Like the
// other state calls, each brings the motion up to now under the state lock.
#include "BoardSimImpl.h"

#include "MotionExecutor.h"

namespace boardsim {

namespace {

// Takes the state lock, brings the motion up to now, runs fn on the machine and returns its
// result.
template <typename Fn> auto Motion(BoardSim::Impl& d, Fn fn) {
    std::lock_guard<std::mutex> lock(d.stateLock);
    d.AdvanceLocked();
    return fn(d.machine);
}

MotionCounters CountersOf(const MotionState& s) {
    MotionCounters c = s.counters;
    // The depth is taken from the live queue, not from the stored counters.
    c.queueDepth = int32_t(s.queue.Size());
    return c;
}

BoardCfgView CfgOf(const MotionState& s) {
    BoardCfgView v;
    v.received = s.cfgReceived;
    v.bytes = s.cfg;
    return v;
}

} // namespace

MotionView BoardSim::GetMotion() const {
    return Motion(*impl_, [](MachineState& m) {
        const MotionState& s = m.motion;
        MotionView v;
        v.positions = m.positions;
        v.moveId = m.moveId;
        v.gcodeLine = m.gcodeLine;
        v.stopped = boardsim::DeviceStopped(m);
        v.threading = s.threading;
        v.drivenOutputs = m.drivenOutputs;
        v.deviceTimeMs = s.clockMs;
        v.counters = CountersOf(s);
        v.cfg = CfgOf(s);
        v.accelerations = s.accelerations;
        // An empty path means the motion has no record attached.
        v.recordPath = s.record != nullptr ? s.record->Path() : std::string();
        return v;
    });
}

int BoardSim::QueueDepth() const {
    return Motion(*impl_, [](MachineState& m) { return int(m.motion.queue.Size()); });
}
bool BoardSim::DeviceStopped() const {
    return Motion(*impl_, [](MachineState& m) { return boardsim::DeviceStopped(m); });
}
MotionCounters BoardSim::GetMotionCounters() const {
    return Motion(*impl_, [](MachineState& m) { return CountersOf(m.motion); });
}
BoardCfgView BoardSim::LastCfg() const {
    return Motion(*impl_, [](MachineState& m) { return CfgOf(m.motion); });
}

std::array<int32_t, 4> BoardSim::Accelerations() const {
    return Motion(*impl_, [](MachineState& m) { return m.motion.accelerations; });
}

int BoardSim::StartRecord(const std::string& path) {
    Impl& d = *impl_;
    // The record opens at the motion's current device time and returns Open's result.
    return Motion(d, [&](MachineState& m) { return d.record.Open(path, m.motion.clockMs); });
}

void BoardSim::StopRecord() {
    Impl& d = *impl_;
    // Advancing first lets motion up to now reach the record before it closes.
    Motion(d, [&](MachineState&) { d.record.Close(); });
}

std::string BoardSim::RecordPath() const {
    const Impl& d = *impl_;
    // Reads the BoardSim's own record, not the motion's record pointer that GetMotion reports.
    return Motion(*impl_, [&](MachineState&) { return d.record.Path(); });
}

} // namespace boardsim
