/*
 * Keeps the signal states in line with the I/O states and with each other. SetSignal is the one
 * place where a signal changes: it stores the value, posts MSG_SIG_CHANGED and then follows up.
 * For an output it writes the mapped I/O through its polarity. For an input it updates the axis
 * limits, limit override or enable state. RefreshInput works out an input from its mapped I/O;
 * InputIoChanged and ResolveMappings lead to it, and SetEnabled both reacts to e-stop and is held
 * back by it.
 */
#include "SignalLogic.h"

namespace signallogic {

namespace {

// True for every number from kSigMotorPlus0 through kSigMotorMinus0 + 31.
bool IsMotorLimit(int32_t number) {
    return number >= kSigMotorPlus0 && number < kSigMotorMinus0 + 32;
}

// Each of the 6 axes gets the OR of the plus and the minus limits over the motors in its slots. A
// disabled axis reads both false, and slots holding a motor outside 0..31, such as -1, are
// skipped. The axis signals are spaced 3 apart, so axis 1's plus signal is kSigAxisPlus0 + 3.
// SetSignal ignores unchanged values, so only an axis whose result changes posts a message.
void UpdateAxisLimits(InstanceState& state, int32_t inst, Outbox& outbox) {
    for (int32_t a = 0; a < 6; ++a) {
        const McAxisInfo& axis = state.axes[static_cast<size_t>(a)];
        bool plus = false;
        bool minus = false;
        for (int32_t slot = 0; axis.enabled && slot < kMcAxisMotorSlots; ++slot) {
            const int32_t m = axis.motors[slot];
            if (m < 0 || m >= 32)
                continue;
            plus |= state.Signal(kSigMotorPlus0 + m)->state;
            minus |= state.Signal(kSigMotorMinus0 + m)->state;
        }
        SetSignal(state, inst, kSigAxisPlus0 + 3 * a, plus, outbox);
        SetSignal(state, inst, kSigAxisMinus0 + 3 * a, minus, outbox);
    }
}

} // namespace

// Returning on an unknown or unchanged signal keeps repeated calls quiet and ends the chains
// below. The change message is posted before any follow-up.
void SetSignal(InstanceState& state, int32_t inst, int32_t number, bool on, Outbox& outbox) {
    SignalState* signal = state.Signal(number);
    if (signal == nullptr || signal->state == on)
        return;
    signal->state = on;
    outbox.Async(inst, MSG_SIG_CHANGED, number, on ? 1 : 0);
    // An output drives its I/O as on XOR activeLow: on with activeLow gives 0, off with activeLow
    // gives 1. This happens only when the stored handle resolves to an entry.
    if (number >= kMcFirstOutputSignal) {
        if (IoEntry* io =
                state.Io(SplitHandle(HandleKind::Io, signal->io).value_or(HandleParts{}).index))
            io->state = on != signal->activeLow ? 1 : 0;
        return;
    }
    // E-stop disables with later set, so MSG_ENABLE goes out on the delivery thread rather than
    // the caller's.
    if (IsMotorLimit(number))
        UpdateAxisLimits(state, inst, outbox);
    else if (number == kSigLimitOverrideIn)
        SetSignal(state, inst, kSigLimitOverride, on, outbox);
    else if (number == kSigEStop && on && state.enabled)
        SetEnabled(state, inst, false, true, outbox);
}

// Output numbers are ignored. A disabled signal reads off whatever its I/O holds, and an I/O
// handle of another instance is not followed. For example, an I/O at 1 with activeLow makes the
// signal off.
void RefreshInput(InstanceState& state, int32_t inst, int32_t number, Outbox& outbox) {
    SignalState* signal = state.Signal(number);
    if (signal == nullptr || number > kMcLastInputSignal)
        return;
    bool on = false;
    if (signal->enabled) {
        const std::optional<HandleParts> parts = SplitHandle(HandleKind::Io, signal->io);
        if (IoEntry* io = parts && parts->inst == inst ? state.Io(parts->index) : nullptr)
            on = (io->state != 0) != signal->activeLow;
    }
    SetSignal(state, inst, number, on, outbox);
}

void InputIoChanged(InstanceState& state, int32_t inst, int32_t ioIndex, Outbox& outbox) {
    // The handle is rebuilt from inst and index so it can be compared with the handles stored in
    // the signals.
    const HMCIO handle = MakeHandle(HandleKind::Io, inst, ioIndex);
    for (int32_t n = 0; n <= kMcLastInputSignal; ++n) {
        if (state.Signal(n)->io == handle)
            RefreshInput(state, inst, n, outbox);
    }
}

void ResolveMappings(InstanceState& state, int32_t inst, int32_t ioIndex, Outbox& outbox) {
    IoEntry* io = state.Io(ioIndex);
    DeviceEntry* device =
        io != nullptr ? state.Device(SplitHandle(HandleKind::Device, io->device)->index) : nullptr;
    if (device == nullptr)
        return;
    // Both input and output signals are scanned. A match needs both the I/O name and the device
    // name, and an empty mapIo never matches. Inputs take the I/O's state. Outputs write their
    // current state onto the I/O without SetSignal, so no message is posted; an output that is on
    // without activeLow sets the I/O to 1.
    for (int32_t n = 0; n <= kMcLastOutputSignal; ++n) {
        SignalState* signal = state.Signal(n);
        if (signal == nullptr || signal->mapIo.empty() || signal->mapIo != io->name ||
            signal->mapDevice != device->name)
            continue;
        signal->io = MakeHandle(HandleKind::Io, inst, ioIndex);
        if (n <= kMcLastInputSignal)
            RefreshInput(state, inst, n, outbox);
        else
            io->state = signal->state != signal->activeLow ? 1 : 0;
    }
}

// Enabling is refused with kMcNotNow while e-stop is on; disabling always goes through. When
// nothing changes, no signal or message follows. The order is: state, planner cleared when
// disabling, the Machine Enabled signal, then MSG_ENABLE.
int32_t SetEnabled(InstanceState& state, int32_t inst, bool on, bool later, Outbox& outbox) {
    if (on && state.Signal(kSigEStop)->state)
        return kMcNotNow; // e-stop holds the machine off
    if (state.enabled == on)
        return kMcOk;
    state.enabled = on;
    if (!on)
        state.planner.Clear(); // a disabled machine does not move
    SetSignal(state, inst, kSigMachineEnabled, on, outbox);
    if (later)
        outbox.Later(inst, MSG_ENABLE, on ? 1 : 0, 0);
    else
        outbox.Now(inst, MSG_ENABLE, on ? 1 : 0, 0);
    return kMcOk;
}

} // namespace signallogic
