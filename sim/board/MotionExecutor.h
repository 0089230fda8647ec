// The board's step generator: consumes the motion queue at one timed entry
// per millisecond of the board's clock, applies markers between samples,
// stops when told or ramps down on an underrun, and writes the execution
// record. Computed lazily: whoever looks at the machine first brings the
// motion up to the present with AdvanceMotion, so the result is exact
// however seldom that happens. Callers hold the state lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MachineState.h"

namespace boardsim {

// Executes every millisecond up to the board time nowMs. A time before the
// last one (the clock went back) changes nothing.
void AdvanceMotion(MachineState& m, uint32_t nowMs);
// Queues an accepted MOVE's entries (the caller checked the room); an idle
// board starts moving at once when they hold a segment. Markers that reach
// the head are applied now.
void QueueMotion(MachineState& m, const MotionEntry* entries, size_t count);
// STOP: the queue drains, then the board stops; an empty queue stops now.
void RequestStop(MachineState& m);
// The enable dropped: the queue is emptied and the motors stop where they are.
void FlushMotion(MachineState& m);
// SPOS for one motor.
void SetMotorPosition(MachineState& m, int motor, int32_t position);

// What STAT reports.
int32_t FreeEntriesReported(const MachineState& m);
// The device-stopped and threading bits of the status flags.
uint16_t MotionStatusFlags(const MachineState& m);
bool DeviceStopped(const MachineState& m);

// The text EMSG gives after an underrun.
constexpr const char* kUnderrunText = "Motion queue underrun after move ";

} // namespace boardsim
