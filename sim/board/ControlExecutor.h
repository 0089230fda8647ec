// Carries out control commands on a board and words the one-line reply:
// "ok ..." or "error ...".
#pragma once

#include <string>
#include <string_view>

#include "BoardSim.h"
#include "ControlCommand.h"

namespace boardsim {

// quit (if given) is set when the command asks the program to end.
std::string ExecuteControl(BoardSim& board, const ControlCommand& command, bool* quit);
// Parses and executes one line.
std::string HandleControlLine(BoardSim& board, std::string_view line, bool* quit);
// The counters and state, as "key=value" words.
std::string StatusWords(const BoardSim& board);

} // namespace boardsim
