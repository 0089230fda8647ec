// Path speed over time for each stream: the vector magnitude of the X and Y
// motors' motion per 1 ms, in steps per second. The two streams keep time
// differently (the planner's sample clock, the board's milliseconds): the
// planner's axis starts at its first sample that moves X or Y, and the
// board's moves are put on it move by move (MoveAlignment.h). A board record
// that shares no move with the planner's keeps an axis of its own, starting
// at its first entry that moves X or Y.
#pragma once

#include <string>
#include <vector>

#include "MotorPair.h"
#include "MoveAlignment.h"
#include "Recordings.h"

namespace toolpath {

struct SpeedPoint {
    double t = 0;     // seconds from the stream's first moving sample
    double speed = 0; // steps per second
};

struct SpeedSeries {
    std::vector<SpeedPoint> points;
    bool moved = false;
    // Where the stream's first motion lies in its own time (seconds); its
    // first sample when nothing moved. t = 0 there, unless onPlanner.
    double origin = 0;
    bool onPlanner = false; // the board's moves on the planner's axis
};

SpeedSeries PlannerSpeeds(const PlannerRecording& recording, MotorPair motors);
// The board on an axis of its own.
SpeedSeries BoardSpeeds(const BoardRecord& record, MotorPair motors);
// The board's moves on the planner's axis (the series PlannerSpeeds made);
// BoardSpeeds when the clock matched no move.
SpeedSeries BoardSpeedsOnPlanner(const BoardRecord& record, MotorPair motors,
                                 const BoardClock& clock, const SpeedSeries& planner);

double PeakSpeed(const SpeedSeries& series);

// Steps per second as shown: unchanged, or units per minute for a scale in
// steps per unit.
struct SpeedUnit {
    double factor = 1;
    std::string name = "steps/s";
};
SpeedUnit SpeedUnitFor(double stepsPerUnit); // 0: steps/s

} // namespace toolpath
