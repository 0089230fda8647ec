// Which faults the next reply suffers, and how a reply is spoiled. Pure:
// no I/O and no lock (the board's state lock covers it).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BoardSim.h"

namespace boardsim {

// The faults decided for one reply.
struct AppliedFaults {
    bool drop = false;
    int delayMs = 0;
    bool corrupt = false;
    bool truncate = false;
    bool staleEcho = false;
    bool messageBefore = false;
    std::string messageText;
    int runtLength = 0; // 0: no runt
    int count = 0;      // faults applied
};

class FaultPlan {
public:
    static constexpr int kMaxDelayMs = 60000;
    static constexpr int kDefaultRuntLength = 7;
    static constexpr const char* kDefaultMessage = "board message before reply";

    // 0, or EINVAL for a FaultSpec that InjectFault refuses (see BoardSim.h).
    static int Validate(const FaultSpec& fault);
    int Set(const FaultSpec& fault);
    void Clear(FaultKind kind);
    void ClearAll();
    bool Active(FaultKind kind) const;

    // Decides the faults of the next reply, to a request with this command
    // code, and counts it against every plan that can apply to it (StaleEcho
    // only to ECHO replies, a plan for one command only to its replies). A
    // drop wins: the other plans are then left as they were.
    AppliedFaults Next(bool isEcho, uint32_t command = 0);

private:
    struct Slot {
        bool active = false;
        int remaining = 0;
        int oneIn = 0;
        uint64_t seen = 0;
        int param = 0;
        std::string text;
        uint32_t command = 0;
    };
    bool Fires(FaultKind kind, uint32_t command);

    std::array<Slot, kFaultKindCount> slots_{};
};

// Inverts the payload (bytes 8 on), or the status of a bare ACK.
void CorruptReply(std::vector<uint8_t>& reply);
// Keeps the first half (at least one byte).
void TruncateReply(std::vector<uint8_t>& reply);
// The first `length` bytes (1..7) of the reply, as a packet of its own.
std::vector<uint8_t> MakeRunt(const std::vector<uint8_t>& reply, int length);
// An unsolicited "MSG " packet; text longer than fits one packet is cut.
std::vector<uint8_t> MakeDeviceMessage(const std::string& text);
constexpr size_t kMaxMessageText = 255;

} // namespace boardsim
