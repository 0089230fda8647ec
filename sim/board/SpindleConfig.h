// The spindle and encoder settings of the last CFG (none before one came).
// The index mode is not read: the simulated spindle always has its
// once-per-turn pulse, physical or made from the encoder alike.
#pragma once

#include <cstdint>

#include "MachineState.h"

namespace boardsim {

struct SpindleConfig {
    uint8_t pin = 0;          // 0: no speed output
    uint8_t rpmSource = 0;    // 0 none, 1 index, 2 encoder
    bool pulseOutput = false; // the value is a frequency in mHz, not a PWM duty
    uint8_t encoderType = 0;  // 0 none, 1 quadrature, 2 single track
    bool encoderReversed = false;
    uint32_t accelMs = 0; // 0 to the target
    uint32_t decelMs = 0; // the target to 0
    uint16_t encoderLines = 0;

    // Encoder counts per spindle turn: 4 per line in quadrature, 1 per
    // line on a single track, none without an encoder.
    int64_t CountsPerTurn() const;
    bool CountsDown() const { return encoderReversed && encoderType == 1; }
};

SpindleConfig ReadSpindleConfig(const MachineState& m);

} // namespace boardsim
