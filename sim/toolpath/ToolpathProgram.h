// The toolpath program: reads the planner's recording and the board's
// execution record, draws both into one PNG and prints the summary.
// Exit status: 0 done, 1 the picture could not be written, 2 a bad command
// line or an input that cannot be used.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "MotorPair.h"

namespace toolpath {

struct ProgramOptions {
    std::string planner;
    std::string board;
    std::string out;
    std::string title; // empty: made from the file names
    MotorPair motors;
    double stepsPerUnit = 0; // 0: steps and steps/s
    bool help = false;
};

// False, with a message, for a command line that cannot be run.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string& error);

// args without the program name.
int RunToolpathProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace toolpath
