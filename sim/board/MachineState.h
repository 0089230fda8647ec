// The board's machine as the firmware sees it: what STAT, EMSG and PLAT
// report and what ENAB, OUTP and MAP set. One plain record, guarded by the
// board's state lock; tests move it through BoardSim.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "BoardSim.h"
#include "Protocol.h"

namespace boardsim {

struct MachineState {
    // Reported by STAT.
    uint32_t inputs = 0;
    std::array<int32_t, 4> positions{};
    int32_t moveId = 0;
    int32_t freeEntries = proto::kMotionQueueEntries;
    std::array<uint8_t, 4> homingStates{};
    uint32_t systemErrorCode = 0;
    uint16_t statusFlags = 0;
    uint16_t outputFlags = 0;
    uint32_t spindleValue = 0;
    float spindleRpm = 0.0f;
    int32_t encoder = 0;
    int32_t gcodeLine = 0;

    // Returned by EMSG while systemErrorCode is non-zero.
    std::string systemErrorText;
    // Returned by PLAT.
    std::array<int32_t, 4> latch{};

    // Set by the plug-in.
    uint32_t outputs = 0;
    uint32_t syncMask = 0;
    bool enabled = false;
    uint32_t lastEnableSubCommand = 0;
    uint32_t lastStatWord = 0;
    SignalMapView signalMap;
    // ENAB's packet-timeout sub-commands: suspended while the plug-in
    // reconfigures, and how many such windows were closed.
    bool packetTimeoutSuspended = false;
    uint32_t configWindows = 0;

    // How an ENAB that enables is answered: 0 accepts.
    int32_t enableRefusal = 0;
    int32_t mapRefusal = 0;  // MAP answered with this status, the map not taken
};

} // namespace boardsim
