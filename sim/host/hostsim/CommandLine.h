// hostsim's command line:
//   hostsim [--dir DIR] [--job FILE] [--build TEXT] [--profile INST=NAME]...
//           [--quiet] [--timeout SECONDS]
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct HostOptions {
    std::string directory; // empty: stay in the current directory
    std::string jobFile;   // empty or "-": standard input
    std::string build;     // empty: the core's default
    std::vector<std::pair<int32_t, std::string>> profiles;
    bool quiet = false;
    int32_t timeoutSeconds = 300; // 0: no watchdog
    bool help = false;
};

// False with *error set for arguments hostsim cannot run with.
bool ParseCommandLine(const std::vector<std::string>& args, HostOptions* options,
                      std::string* error);

extern const char* const kHostsimUsage;
