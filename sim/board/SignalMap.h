// The signal map the plug-in sends ("MAP ") and the e-stop, which keeps the
// board from being enabled and disables it when it trips. The pins of the
// other roles the board drives or reads are MachineInputs' concern.
#pragma once

#include "CommandTable.h"

namespace boardsim {

void HandleMap(BoardContext& ctx, const Request& request, Answer& answer);

// Whether the inputs put the mapped e-stop at its active level.
bool EStopActive(const MachineState& machine);
// Called after the inputs or the map changed: an active e-stop drops the
// enable.
void ApplyEStop(MachineState& machine);

} // namespace boardsim
