// The board's status as one poll's STAT reply told it, decoded once. Upper
// layers take the whole snapshot, so two fields they read together (the
// positions and the move id, say) always come from the same reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct StatusSnapshot {
    // False until a first reply arrived; every field then keeps its default.
    bool valid = false;
    uint32_t inputs = 0;
    std::array<int32_t, 4> positions{};  // motor steps
    int32_t moveId = 0;
    int32_t freeEntries = 0;             // free motion queue entries
    std::array<uint8_t, 4> homingStates{};
    int32_t systemError = 0;             // 0: none
    std::string systemErrorText;         // the board's message for it
    uint32_t deviceTimeMs = 0;
    uint16_t flags = 0;
    uint16_t outputFlags = 0;
    int32_t spindleValue = 0;
    uint32_t outputsDriven = 0;
    float spindleRpm = 0.0f;
    int32_t encoder = 0;
    int32_t gcodeLine = -1;              // -1 without a status
    // Ours, not the reply's: counts the positions set on the board (SPOS)
    // into the stored copy. A snapshot behind the device's count was taken
    // before a position was set and holds the old one.
    uint32_t positionsSet = 0;

    bool ProbeTriggered() const;
    bool ProbeDone() const;
    bool ThreadingRpmLow() const;
    bool Threading() const;
    bool DeviceStopped() const;
};

// Decodes a whole reply of the current size (88 bytes); a shorter buffer
// gives an invalid snapshot. The error text is left for the caller.
StatusSnapshot DecodeStatusReply(const uint8_t* reply, size_t length);
