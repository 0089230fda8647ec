// The simulated spindle: what SPND commanded, the speed ramping towards
// it, the turns that give the index pulse and the encoder's counts, and
// what the board measures of it. Speeds are in thousandths of an RPM, so
// that one millisecond at speed S turns the spindle S / kTurn of a turn.
#pragma once

#include <cstdint>

namespace boardsim {

struct SpindleState {
    // A thousandth of an RPM for one millisecond, in turns: 1 / kTurn.
    static constexpr int64_t kTurn = 60000LL * 1000;

    bool commanded = false;    // a SPND came: from then on the spindle drives the index pins
    float commandedRpm = 0.0f; // SPND's RPM: shown, never what turns the spindle
    double load = 1.0;         // the target is the drive's speed for the output times this
    // The drive behind the speed output: the RPM it turns at full PWM duty
    // (1024/1024), and the pulse frequency (Hz) at which it turns that fast.
    double driveFullRpm = 24000.0;
    double driveFullHz = 1000.0;

    int64_t speed = 0;  // now, milli-RPM
    int64_t target = 0; // milli-RPM
    // The ramp towards the target: from rampFrom over rampMs milliseconds.
    int64_t rampFrom = 0;
    uint32_t rampMs = 0;
    uint32_t rampElapsed = 0;

    int64_t turnFraction = 0;  // of kTurn, since the last index pulse
    int64_t countFraction = 0; // of kTurn, of the next encoder count
    bool indexHigh = false;    // the index pulse is on during this millisecond
    uint64_t indexPulses = 0;

    uint64_t ticks = 0; // milliseconds the loop has run the spindle
    // Index measurement: when the last pulse came (in ticks, with the
    // fraction of the millisecond) and how long ago.
    bool pulseSeen = false;
    double lastPulseMs = 0.0;
    uint32_t msSincePulse = 0;
    float indexRpm = 0.0f;
    // Encoder measurement: counts in the running window.
    int64_t windowCounts = 0;
    float encoderRpm = 0.0f;

    float measuredRpm = 0.0f; // from the configured source

    // The threading RPM check.
    bool wasThreading = false;
    float threadStartRpm = 0.0f;
    bool rpmLowLatched = false; // until threading stops
    bool rpmLowForced = false;  // set by the control channel
};

} // namespace boardsim
