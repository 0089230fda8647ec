// Path speed over time for each stream: the vector magnitude of the X and Y
// motors' motion per 1 ms, in steps per second. The two streams keep time
// differently (the planner's sample clock, the board's milliseconds), so each
// is put on its own time axis that starts at its first sample that moves X or Y.
#pragma once

#include <string>
#include <vector>

#include "MotorPair.h"
#include "Recordings.h"

namespace toolpath {

struct SpeedPoint {
    double t = 0;     // seconds from the stream's first moving sample
    double speed = 0; // steps per second
};

struct SpeedSeries {
    std::vector<SpeedPoint> points;
    bool moved = false;
    // Where t = 0 lies in the stream's own time (seconds); its first sample
    // when nothing moved.
    double origin = 0;
};

SpeedSeries PlannerSpeeds(const PlannerRecording& recording, MotorPair motors);
SpeedSeries BoardSpeeds(const BoardRecord& record, MotorPair motors);

double PeakSpeed(const SpeedSeries& series);

// Steps per second as shown: unchanged, or units per minute for a scale in
// steps per unit.
struct SpeedUnit {
    double factor = 1;
    std::string name = "steps/s";
};
SpeedUnit SpeedUnitFor(double stepsPerUnit); // 0: steps/s

} // namespace toolpath
