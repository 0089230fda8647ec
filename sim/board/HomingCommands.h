// HOME: one command, three requests told apart by its motor word: a motor
// id queues that motor's homing, -1 starts every queued motor, and a motor
// id with velocity and acceleration 0 releases a motor ("motor done"). A
// motor whose homing ended is queued again only once it was released.
#pragma once

#include "CommandTable.h"

namespace boardsim {

void HandleHome(BoardContext& ctx, const Request& request, Answer& answer);

} // namespace boardsim
