// The summary of the board's outputs that the status windows' lamps show:
// what the host commanded, what the board drives, and the pins the board's
// configuration turned into step/dir, spindle and charge-pump outputs (or,
// on expanded-input boards, into inputs). Computed from one status snapshot
// and the configuration the board was sent.
#pragma once

#include <array>
#include <cstdint>

#include "Protocol.h"
#include "StatusSnapshot.h"

struct OutputInfo {
    bool valid = false;
    uint32_t commanded = 0;
    uint32_t driven = 0;
    uint32_t extra = 0;
    uint16_t expandedInputs = 0;
};

// The parts of the board's configuration the summary reads.
struct OutputConfigView {
    std::array<uint8_t, 4> stepDirMode{};  // per motor: 0 off, 1 or 2
    int spindlePinSelect = 0;              // 1 or 2
    bool expandedInputs = false;
    uint32_t cpFreqDisabled = 0;
    std::array<uint32_t, 2> chargePumpMasks{};
};

// The charge pumps' output masks, as the signal map the board was sent
// holds them.
void TakeChargePumpMasks(OutputConfigView& config,
                         const std::array<uint8_t, proto::kMapSize>& signalMap);

// Invalid without a status.
OutputInfo SummariseOutputs(const StatusSnapshot& status, uint32_t commanded, int deviceType,
                            const OutputConfigView& config);
