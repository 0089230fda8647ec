// The simulated spindle in the board's millisecond loop. Its target is what
// the drive makes of the output value (PWM duty or pulse frequency, scaled
// to the drive's full-scale RPM; SPND's RPM number plays no part) times a
// load factor; it ramps there linearly, taking the
// CFG's acceleration time from 0 to the target and its deceleration time
// from the speed to 0 (pro rata for a part of that; 0: at once). It turns:
// one index pulse per turn (on for the millisecond the turn completes) and
// the encoder's counts. The measured RPM comes from the CFG's source: the
// period of the index pulses (0 after 2 s without one) or the encoder's
// counts over 100 ms windows. While threading, an RPM below 80 % of the one
// measured when threading began sets STAT flag bit 2 until threading stops.
#pragma once

#include <cstdint>

#include "MachineState.h"

namespace boardsim {

// Speeds beyond this are simulated as this.
constexpr double kMaxSimulatedRpm = 1000000.0;
constexpr uint32_t kIndexTimeoutMs = 2000;
constexpr uint32_t kEncoderWindowMs = 100;
constexpr float kThreadRpmLowRatio = 0.8f;

// A SPND the handler accepted: the output value and the commanded RPM
// (its magnitude; the sign does not reverse the simulation).
void CommandSpindle(MachineState& m, uint32_t value, float rpm);
// The enable dropped: a commanded spindle's output goes to 0.
void StopSpindle(MachineState& m);
// The target follows the new factor at once (with the ramp times).
void SetSpindleLoad(MachineState& m, double factor);
// The drive's full-scale RPM and pulse frequency (Hz), both finite and > 0;
// the target follows at once.
void SetSpindleDrive(MachineState& m, double fullRpm, double fullHz);
void SpindleTick(MachineState& m, uint32_t t);
bool SpindleIdle(const MachineState& m);
// STAT flag bit 2 (threading RPM too low).
uint16_t SpindleStatusFlags(const MachineState& m);

} // namespace boardsim
