// The firmware's command dispatch table: for every command code the request
// sizes it accepts, whether the boot loader or the application answers it,
// and its handler. A new command is one row here and one handler in the
// file of its concern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "BoardSim.h"
#include "BootLoader.h"
#include "MachineState.h"
#include "MotionWire.h"

namespace boardsim {

// The values of the last ECHO exchange, for a stale reply on request.
struct EchoMemory {
    bool valid = false;
    uint32_t sequence = 0;
    uint32_t time = 0;
};

struct FirmwareCounters {
    uint64_t requests = 0;
    uint64_t unknownRequests = 0;
    uint64_t shortPackets = 0; // too short to carry a command code
    uint64_t badCrc = 0;
    uint64_t badSize = 0;
    std::vector<uint64_t> perCommand; // by row of the table
};

struct BoardContext {
    const BoardConfig& config; // the mode and version the board runs now
    BootLoader& bootLoader;
    MachineState& machine;
    EchoMemory& echo;
    FirmwareCounters& counters;
    uint32_t deviceTimeMs;
};

struct Request {
    const uint8_t* data;
    size_t len; // at least 4
    uint32_t Code() const;
    // The header word, 0 when the request is shorter than the header.
    uint32_t Word() const;
};

struct Answer {
    std::vector<uint8_t> reply;     // empty: nothing is answered
    std::vector<uint8_t> staleEcho; // an ECHO reply carrying the previous exchange
    bool isEcho = false;
    // After the reply has left: drop the port and come back in this mode.
    Reboot reboot = Reboot::None;
};

using Handler = void (*)(BoardContext& ctx, const Request& request, Answer& answer);

// Accepted request lengths: min, min + stride, ... up to max (stride 0: min only).
struct SizeRule {
    size_t min;
    size_t max;
    size_t stride;
    bool Accepts(size_t len) const;
};

enum class RunsIn { Application, BootLoader, Both };

struct CommandEntry {
    uint32_t code;
    SizeRule size;
    RunsIn runsIn;
    Handler handler;
};

std::span<const CommandEntry> CommandTable();
// The row of a code, or -1.
int FindCommand(uint32_t code);
// The longest request the table accepts, and never less than the host's
// packet limit: the bound of the board's receive buffer.
size_t LargestRequest();

// Helpers for handlers.
void MakeAck(Answer& answer, uint32_t code, int32_t status);
// A response of `size` bytes, zeroed, with the code and status 0 in its header.
uint8_t* MakeResponse(Answer& answer, uint32_t code, size_t size);

} // namespace boardsim
