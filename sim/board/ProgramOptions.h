// The boardsim command line, parsed without side effects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BoardSim.h"

namespace boardsim {

struct ProgramOptions {
    BoardConfig config;
    int comNumber = 0; // 0: no serial port
    int tcpPort = -1;  // -1: no TCP; 0: any free port
    std::string controlPath;
    bool help = false;
};

struct ParsedOptions {
    bool ok = false;
    ProgramOptions options;
    std::string error;
};

ParsedOptions ParseProgramOptions(const std::vector<std::string>& args);
const char* ProgramUsage();

// A model as a number 0..8 or a name such as "VEXL-168"; -1 when neither.
int ParseModel(const std::string& text);

} // namespace boardsim
