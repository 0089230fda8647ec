// What the board's step generator keeps: the queue, whether it runs, the
// last CFG, the motion counters and the execution record. Part of the
// machine state, under the board's state lock.
#pragma once

#include <array>
#include <cstdint>

#include "BoardSim.h"
#include "ExecutionRecord.h"
#include "MotionQueue.h"
#include "MotionWire.h"

namespace boardsim {

struct MotionState {
    enum class Run {
        Stopped, // queue empty, motors still: the device-stopped flag
        Moving,  // one timed entry per millisecond
        Ramping, // an underrun's deceleration, then Stopped
    };

    MotionQueue queue;
    Run run = Run::Stopped;
    // STOP came: when the queue drains, the board stops without an underrun.
    bool stopRequested = false;
    bool threading = false;

    // The board millisecond up to which motion has been computed.
    uint32_t clockMs = 0;
    bool clockStarted = false;

    // The last executed segment, for STAT and for an underrun's ramp.
    std::array<int32_t, motion::kMotors> lastDeltas{};
    // The ramp: velocities in millionths of a step per millisecond (so that
    // an acceleration in steps/s^2 is the change per millisecond), and the
    // fractions of a step not yet made.
    std::array<int64_t, motion::kMotors> rampVelocity{};
    std::array<int64_t, motion::kMotors> rampFraction{};

    // The last CFG, whole, and what the board takes from it.
    std::array<uint8_t, motion::kCfgSize> cfg{};
    bool cfgReceived = false;
    std::array<int32_t, motion::kMotors> accelerations{};

    // STAT reports this many free entries instead of the queue's own count
    // while it is 0 or more (set by tests).
    int32_t freeOverride = -1;

    MotionCounters counters; // queueDepth unused here: the queue knows
    // Where the execution is written, or nothing. Not owned (the board
    // keeps its record beside the state), so the state stays a value that
    // tests can copy.
    ExecutionRecord* record = nullptr;
};

} // namespace boardsim
