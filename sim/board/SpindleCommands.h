// SPND sets the spindle's output value and commanded RPM; EPOS sets the
// encoder's count.
#pragma once

#include "CommandTable.h"

namespace boardsim {

void HandleSpnd(BoardContext& ctx, const Request& request, Answer& answer);
void HandleEpos(BoardContext& ctx, const Request& request, Answer& answer);

// The largest PWM duty (1/1024 steps): full on.
constexpr uint32_t kMaxPwmDuty = 1024;

} // namespace boardsim
