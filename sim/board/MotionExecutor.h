// The board's step generator: consumes the motion queue at one timed entry
// per millisecond of the board's clock, applies markers between samples,
// stops when told or ramps down on an underrun, and writes the execution
// record. Driven by the machine's millisecond loop (MachineLoop.h).
// Callers hold the state lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MachineState.h"

namespace boardsim {

// One millisecond of the motion queue, the one ending at board time t
// (nothing when the motion is stopped). MachineLoop runs the clock.
void MotionTick(MachineState& m, uint32_t t);
// Writes out the execution record's buffered lines.
void FlushMotionRecord(MachineState& m);
// Queues an accepted MOVE's entries (the caller checked the room); an idle
// board starts moving at once when they hold a segment. Markers that reach
// the head are applied now.
void QueueMotion(MachineState& m, const MotionEntry* entries, size_t count);
// STOP: the queue drains, then the board stops; an empty queue stops now.
void RequestStop(MachineState& m);
// The enable dropped: the queue is emptied and the motors stop where they are.
void FlushMotion(MachineState& m);
// The probe touched: the queue is dropped and moving motors decelerate
// from their last sample with the configured accelerations, from the next
// millisecond on, as after an underrun but without its error.
void HaltMotion(MachineState& m);
// SPOS for one motor.
void SetMotorPosition(MachineState& m, int motor, int32_t position);

// What STAT reports.
int32_t FreeEntriesReported(const MachineState& m);
// The device-stopped and threading bits of the status flags.
uint16_t MotionStatusFlags(const MachineState& m);
// The queue's motion stopped and no motor homing.
bool DeviceStopped(const MachineState& m);

// The text EMSG gives after an underrun.
constexpr const char* kUnderrunText = "Motion queue underrun after move ";

} // namespace boardsim
