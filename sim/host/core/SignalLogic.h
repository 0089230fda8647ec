// How the host's signals follow its I/O and each other: an input I/O drives
// the input signals mapped to it, an output signal drives its I/O, the axis
// limit signals follow the limit inputs of the axis's motors, and the host
// reacts to e-stop. Every change of a signal is told to the plug-ins with
// MSG_SIG_CHANGED through the asynchronous entry. The caller holds the lock.
#pragma once

#include "ExportHelpers.h"

namespace signallogic {

void SetSignal(InstanceState& state, int32_t inst, int32_t number, bool on, Outbox& outbox);
// Input signals mapped to the I/O (index) take its state again.
void InputIoChanged(InstanceState& state, int32_t inst, int32_t ioIndex, Outbox& outbox);
// One input signal takes its I/O's state again (after enable, polarity or mapping changes).
void RefreshInput(InstanceState& state, int32_t inst, int32_t number, Outbox& outbox);
// Maps the signals whose profile names this device and I/O.
void ResolveMappings(InstanceState& state, int32_t inst, int32_t ioIndex, Outbox& outbox);
// Turns the machine on or off: MSG_ENABLE now (the caller's thread) or later
// (the delivery thread, for the host's own reactions).
int32_t SetEnabled(InstanceState& state, int32_t inst, bool on, bool later, Outbox& outbox);

} // namespace signallogic
