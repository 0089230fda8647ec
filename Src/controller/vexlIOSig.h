// One terminal of the board as the host sees it: an input or an output I/O
// of our device, with the host signals the user mapped to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostApi.h"

class vexlIOSig {
public:
    enum Kind { Input, Output };
    vexlIOSig(const char* shortName, const char* description, int ledIndex, Kind kind,
              uint32_t mask);

    bool IsInput() const { return inputMask != 0; }
    bool IsOutput() const { return outputMask != 0; }
    // Appends a host signal: inputs take signals below 1000, outputs 1000..1999
    // and at most four of them. Refusals are logged.
    bool AddSig(int32_t signal);
    bool Carries(int32_t signal) const;

    std::string shortName;
    std::string description;
    int32_t ledIndex;
    HMCIO handle = 0;
    std::vector<int32_t> signals;
    uint32_t inputMask;
    uint32_t outputMask;
    uint8_t state = 0;
    uint8_t lastReported = 0;
    uint8_t stateKnown = 0;
};
