// Checks a run of planner samples the way a motion device sees them: every
// motor's speed and acceleration from one sample to the next, measured
// against that motor's limits, and the path speed the run kept.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "HostApiRecords.h"

struct MotorLimits {
    double countsPerUnit = 1000.0;
    double maxVelocity = 40000.0; // counts/s
    double maxAccel = 400000.0;   // counts/s^2
};

struct SampleReport {
    double velocityRatio = 0.0; // the highest |v| / limit of any motor
    double accelRatio = 0.0;    // likewise for the acceleration
    size_t worstAccelSample = 0;
    int worstAccelMotor = -1;
};

// Motors beyond limits.size() are not checked. cycle is the sample time.
SampleReport CheckSamples(const std::vector<McPlannerSample>& samples,
                          const std::vector<MotorLimits>& limits, double cycle = 0.001);

// The path speed in units/s of the given motors (X, Y, Z: motors 0, 1, 2)
// between sample i-1 and i.
double PathSpeed(const std::vector<McPlannerSample>& samples, size_t i,
                 const std::vector<MotorLimits>& limits, double cycle = 0.001);
