// The armed probe in the board's millisecond loop. In the millisecond its
// input becomes active the board latches the four step counters, drops the
// motion queue and lets the motors decelerate from their last sample with
// the configured accelerations (as after an underrun, without its error);
// MOVEs are then discarded until PROB disarms. Once the motors stand, the
// probe is done.
#pragma once

#include <cstdint>

#include "MachineState.h"

namespace boardsim {

// After the millisecond's motion: the touch, then rest.
void ProbeTick(MachineState& m);
// Armed and not done: the loop has to keep looking.
bool ProbeWaiting(const MachineState& m);
// STAT flag bits 0 (touched) and 1 (done) while armed.
uint16_t ProbeStatusFlags(const MachineState& m);
// The probe has touched: MOVEs are discarded until it is disarmed.
bool ProbeDiscardsMoves(const MachineState& m);

} // namespace boardsim
