// The control channel's firmware-update commands (boot delay, PROG and BOOT
// faults) and the status words of the boot loader and its flash.
#pragma once

#include <string>

#include "BoardSim.h"
#include "ControlCommand.h"

namespace boardsim {

std::string ExecuteBootControl(BoardSim& board, const ControlCommand& command);
// Appends, each after a space: mode (application|bootloader), fw (A.B.C as
// INFO reports it), appvalid, keyheader, progtotal (N), progblocks (blocks
// accepted), flashlen, flashcrc (hex), bootdelay, rebooting, reboots, boot
// and prog (requests per command).
void AppendBootWords(const BoardSim& board, std::string& words);

} // namespace boardsim
