// The packetlog program: reads a packet log and prints one line per record.
// Exit status: 0 for a whole log, 1 for a log that cannot be read or is
// damaged (the records before the damage are printed), 2 for a bad command
// line.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "PacketLogReader.h"

namespace packetlog {

struct ProgramOptions {
    std::string path;
    bool hex = false;
    bool help = false;
    // Command codes to print (all when empty); directions are still inferred
    // from every record.
    std::vector<uint32_t> only;
};

// False, with a message, for a command line that cannot be run.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string& error);

// Prints a parsed log as the program does: the title line, then one line
// per record (those of `only`, or all).
void PrintPacketLog(const PacketLogContents& log, const ProgramOptions& options, std::ostream& out);

// args without the program name.
int RunPacketLogProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace packetlog
