// The board's millisecond loop: the motion queue, homing, the spindle and
// the probe, one board millisecond at a time and in that order. Computed
// lazily: whoever looks at the machine first brings it up to the present,
// so the result is exact however seldom that happens; an idle machine
// skips the time at once. Callers hold the board's state lock.
#pragma once

#include <cstdint>

#include "MachineState.h"

namespace boardsim {

// Runs every millisecond up to the board time nowMs. A time before the
// last one (the clock went back) changes nothing.
void AdvanceMachine(MachineState& m, uint32_t nowMs);
// Nothing would change with time: no motion or homing, the spindle at
// rest and measured so, no probe waiting.
bool MachineIdle(const MachineState& m);
// The status flag bits the machine sets: the motion's (threading,
// stopped), the probe's and the threading RPM check's.
uint16_t MachineStatusFlags(const MachineState& m);
// The enable dropped (ENAB 0, or the e-stop): the queue is emptied and the
// motors stop where they are, homing motors fail with `homingCode`, and the
// spindle's output goes to 0 (it runs down with its deceleration time).
void DropEnable(MachineState& m, uint8_t homingCode);

} // namespace boardsim
