// The control channel's machine commands (switches, homing travel, probe,
// spindle load, threading RPM) and the status words of that machine.
#pragma once

#include <string>

#include "BoardSim.h"
#include "ControlCommand.h"

namespace boardsim {

// The reply to one of the machine's commands.
std::string ExecuteMachineControl(BoardSim& board, const ControlCommand& command);
// Appends the machine's "key=value" words, each after a space: home,
// prob, spnd, epos (requests per command), home0..3 (homing states), phys0..3, hometravel,
// probearmed, probetriggered, probedone, latch0..3, spindlevalue, spindlerpm (measured),
// spindletarget, spindleactual (RPMs rounded to whole ones), spindleload, encoder, indexpulses,
// threadrpmlow.
void AppendMachineWords(const BoardSim& board, std::string& words);

} // namespace boardsim
