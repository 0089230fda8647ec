// BoardSim's machine state, faults and counters: each call takes the state
// lock, so tests may move the board while it answers, and brings the motion
// up to now first, so what it reads or changes is exact.
#include "BoardSimImpl.h"

#include <cerrno>

#include "MachineInputs.h"
#include "SignalMap.h"

namespace boardsim {

namespace {

// Takes the state lock, brings the machine up to now, runs fn and returns its result.
template <typename Fn> auto Locked(BoardSim::Impl& d, Fn fn) {
    std::lock_guard<std::mutex> lock(d.stateLock);
    d.AdvanceLocked();
    return fn(d.machine);
}

} // namespace

void BoardSim::SetInputs(uint32_t bits) {
    Locked(*impl_, [&](MachineState& m) {
        m.inputs = bits;
        // The e-stop follows the inputs, so it is re-applied after every change.
        ApplyEStop(m);
    });
}
int BoardSim::SetInput(int bit, bool on) {
    // Bits 0 to 31; bit 3 set on uses mask 0x8.
    if (bit < 0 || bit > 31)
        return EINVAL;
    Locked(*impl_, [&](MachineState& m) {
        const uint32_t mask = uint32_t(1) << bit;
        m.inputs = on ? m.inputs | mask : m.inputs & ~mask;
        ApplyEStop(m);
    });
    return 0;
}
uint32_t BoardSim::Inputs() const {
    // Returns the effective inputs, which can differ from the raw bits stored by SetInputs.
    return Locked(*impl_, [](MachineState& m) { return EffectiveInputs(m); });
}
void BoardSim::SetPositions(const std::array<int32_t, 4>& steps) {
    Locked(*impl_, [&](MachineState& m) { m.positions = steps; });
}
std::array<int32_t, 4> BoardSim::Positions() const {
    return Locked(*impl_, [](MachineState& m) { return m.positions; });
}
void BoardSim::SetMoveId(int32_t id) {
    Locked(*impl_, [&](MachineState& m) { m.moveId = id; });
}
void BoardSim::SetFreeEntries(int32_t entries) {
    // Any negative value becomes -1.
    Locked(*impl_, [&](MachineState& m) { m.motion.freeOverride = entries < 0 ? -1 : entries; });
}
void BoardSim::SetHomingStates(const std::array<uint8_t, 4>& states) {
    Locked(*impl_, [&](MachineState& m) { m.homingStates = states; });
}
void BoardSim::SetStatusFlags(uint16_t flags) {
    Locked(*impl_, [&](MachineState& m) { m.statusFlags = flags; });
}
void BoardSim::SetOutputFlags(uint16_t flags) {
    Locked(*impl_, [&](MachineState& m) { m.outputFlags = flags; });
}
void BoardSim::SetSpindle(uint32_t value, float rpm) {
    Locked(*impl_, [&](MachineState& m) {
        m.spindleValue = value;
        m.spindleRpm = rpm;
    });
}
void BoardSim::SetEncoder(int32_t counts) {
    Locked(*impl_, [&](MachineState& m) { m.encoder = counts; });
}
void BoardSim::SetGcodeLine(int32_t line) {
    Locked(*impl_, [&](MachineState& m) { m.gcodeLine = line; });
}
void BoardSim::RaiseSystemError(uint32_t code, const std::string& text) {
    Locked(*impl_, [&](MachineState& m) {
        m.systemErrorCode = code;
        m.systemErrorText = text;
    });
}
void BoardSim::ClearSystemError() {
    // Code 0 with empty text is the cleared state.
    RaiseSystemError(0, std::string());
}
void BoardSim::SetLatch(const std::array<int32_t, 4>& steps) {
    Locked(*impl_, [&](MachineState& m) { m.latch = steps; });
}

uint32_t BoardSim::Outputs() const {
    return Locked(*impl_, [](MachineState& m) { return m.outputs; });
}
uint32_t BoardSim::SyncMask() const {
    return Locked(*impl_, [](MachineState& m) { return m.syncMask; });
}
uint32_t BoardSim::DrivenOutputs() const {
    return Locked(*impl_, [](MachineState& m) { return m.drivenOutputs; });
}
bool BoardSim::Enabled() const {
    return Locked(*impl_, [](MachineState& m) { return m.enabled; });
}
uint32_t BoardSim::LastEnableSubCommand() const {
    return Locked(*impl_, [](MachineState& m) { return m.lastEnableSubCommand; });
}
uint32_t BoardSim::LastStatWord() const {
    return Locked(*impl_, [](MachineState& m) { return m.lastStatWord; });
}
SignalMapView BoardSim::SignalMap() const {
    return Locked(*impl_, [](MachineState& m) { return m.signalMap; });
}
bool BoardSim::EStopActive() const {
    return Locked(*impl_, [](MachineState& m) { return boardsim::EStopActive(m); });
}
bool BoardSim::PacketTimeoutSuspended() const {
    return Locked(*impl_, [](MachineState& m) { return m.packetTimeoutSuspended; });
}
uint32_t BoardSim::ConfigWindows() const {
    return Locked(*impl_, [](MachineState& m) { return m.configWindows; });
}
void BoardSim::SetMapRefusal(int32_t packetStatus) {
    Locked(*impl_, [&](MachineState& m) { m.mapRefusal = packetStatus; });
}

void BoardSim::SetEnableRefusal(int32_t packetStatus) {
    Locked(*impl_, [&](MachineState& m) { m.enableRefusal = packetStatus; });
}

int BoardSim::InjectFault(const FaultSpec& fault) {
    // Takes the lock without advancing the motion, and returns FaultPlan's own result.
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->faults.Set(fault);
}
void BoardSim::ClearFault(FaultKind kind) {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    impl_->faults.Clear(kind);
}
void BoardSim::ClearFaults() {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    impl_->faults.ClearAll();
}
void BoardSim::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    impl_->silent = silent;
}
bool BoardSim::Silent() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->silent;
}

Counters BoardSim::GetCounters() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    const Impl& d = *impl_;
    const FirmwareCounters& f = d.firmware.Counters();
    Counters c;
    c.requests = f.requests;
    c.unknownRequests = f.unknownRequests;
    c.replies = d.replies;
    c.faultsApplied = d.faultsApplied;
    // Framing errors seen at the link and short packets seen by the firmware count together as bad
    // frames.
    c.badFrames = d.framingErrors + f.shortPackets;
    c.oversized = d.oversized;
    c.badCrc = f.badCrc;
    c.badSize = f.badSize;
    c.deviceMessages = d.deviceMessages;
    return c;
}

uint64_t BoardSim::RequestCount(uint32_t code) const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->firmware.RequestCount(code);
}

void BoardSim::ResetCounters() {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    Impl& d = *impl_;
    // Advancing first makes the reset apply to the counters as of now.
    d.AdvanceLocked();
    MotionState& motion = d.machine.motion;
    motion.counters = MotionCounters{};
    // The low-water mark starts from the current free space, so 0 is not mistaken for a past
    // minimum.
    motion.counters.minFree = int32_t(motion.queue.Free());
    d.firmware.ResetCounters();
    // Reboots and power losses are not reset here.
    d.replies = d.faultsApplied = d.framingErrors = d.oversized = d.deviceMessages = 0;
}

} // namespace boardsim
