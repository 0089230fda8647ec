// Handlers of the firmware update: BOOT (both modes) and PROG (the boot
// loader's alone).
#pragma once

#include "CommandTable.h"

namespace boardsim {

void HandleBoot(BoardContext& ctx, const Request& request, Answer& answer);
void HandleProg(BoardContext& ctx, const Request& request, Answer& answer);

} // namespace boardsim
