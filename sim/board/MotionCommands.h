// Handlers of the motion commands: MOVE, STOP, SPOS and CFG.
#pragma once

#include "CommandTable.h"

namespace boardsim {

void HandleMove(BoardContext& ctx, const Request& request, Answer& answer);
void HandleStop(BoardContext& ctx, const Request& request, Answer& answer);
void HandleSpos(BoardContext& ctx, const Request& request, Answer& answer);
void HandleCfg(BoardContext& ctx, const Request& request, Answer& answer);

} // namespace boardsim
