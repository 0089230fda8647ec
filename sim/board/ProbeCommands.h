// PROB arms and disarms the probe; PLAT returns the positions its touch
// latched.
#pragma once

#include "CommandTable.h"

namespace boardsim {

void HandleProb(BoardContext& ctx, const Request& request, Answer& answer);
void HandlePlat(BoardContext& ctx, const Request& request, Answer& answer);

} // namespace boardsim
