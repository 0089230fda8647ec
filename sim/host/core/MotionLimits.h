// What the machine allows a move: the motors behind each axis, their speed
// and acceleration, the axes' soft limits, and from these the top speed and
// path acceleration of a segment and the speed at which the path may turn
// from one segment into the next.
#pragma once

#include <array>
#include <cstdint>

#include "PathSegment.h"

struct Kinematics {
    struct Motor {
        int32_t axis = -1; // -1: not driven by an axis
        double countsPerUnit = 1.0;
        double maxVelocity = 0.0; // counts/s
        double maxAccel = 0.0;    // counts/s^2
    };
    struct SoftLimit {
        bool enabled = false;
        double min = 0.0, max = 0.0; // units
    };
    std::array<Motor, kMcMaxMotors> motors{};
    std::array<int32_t, kMcMaxAxes> master{}; // the motor whose counts give the axis position
    std::array<SoftLimit, kMcMaxAxes> soft{};
};

// Per axis, in units: the slowest of its motors. 0 for an axis without motors.
struct AxisRates {
    AxisVector velocity{};
    AxisVector accel{};
    static AxisRates Of(const Kinematics& kinematics);
};

struct SegmentCaps {
    double velocity = 0.0; // path units/s
    double accel = 0.0;    // path units/s^2
};

// reserve: acceleration per axis kept back for turning at the segment's ends.
SegmentCaps CapsOf(const PathSegment& path, const AxisRates& rates, double feed,
                   const AxisVector& reserve);

// The share of an axis's acceleration that a turn between segments may take;
// the rest is left for the path speeding up or slowing down around it.
constexpr double kTurnShare = 0.5;

struct Junction {
    double speed = 0.0;  // the fastest the path may pass it
    AxisVector demand{}; // acceleration the turn takes per axis at that speed
};

// The turn from `before` into `after` sampled every cycle seconds: a
// direction change within one cycle is a velocity step on each axis, and
// turns closer together than a cycle add up to a curve's acceleration.
Junction JunctionOf(const PathSegment& before, const PathSegment& after, const AxisRates& rates,
                    double speedCap, double cycle);
