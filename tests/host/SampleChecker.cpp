/*
 * Derives each motor's velocity and acceleration by finite differences between consecutive
 * samples, and keeps the highest ratio of each to that motor's limit, together with where the
 * worst acceleration occurred. PathSpeed converts the first three motors' steps into units and
 * returns their Euclidean length per cycle.
 */
#include "SampleChecker.h"

#include <algorithm>
#include <cmath>

SampleReport CheckSamples(const std::vector<McPlannerSample>& samples,
                          const std::vector<MotorLimits>& limits, double cycle) {
    SampleReport report;
    const size_t motors = std::min(limits.size(), static_cast<size_t>(kMcMaxMotors));
    std::vector<double> previousVelocity(motors, 0.0);
    for (size_t i = 1; i < samples.size(); ++i) {
        for (size_t m = 0; m < motors; ++m) {
            const double v = (samples[i].position[m] - samples[i - 1].position[m]) / cycle;
            // Velocity starts at zero, so the first step is measured from rest. For example, a
            // 40-count step in 0.001 s gives v = 40000 (ratio 1 with the default limits) and a =
            // 4e7 (ratio 100).
            const double a = (v - previousVelocity[m]) / cycle;
            previousVelocity[m] = v;
            report.velocityRatio =
                std::max(report.velocityRatio, std::fabs(v) / limits[m].maxVelocity);
            const double ratio = std::fabs(a) / limits[m].maxAccel;
            if (ratio > report.accelRatio) {
                report.accelRatio = ratio;
                report.worstAccelSample = i;
                report.worstAccelMotor = static_cast<int>(m);
            }
        }
    }
    return report;
}

double PathSpeed(const std::vector<McPlannerSample>& samples, size_t i,
                 const std::vector<MotorLimits>& limits, double cycle) {
    double sum = 0.0;
    for (size_t m = 0; m < std::min<size_t>(3, limits.size()); ++m) {
        const double d =
            (samples[i].position[m] - samples[i - 1].position[m]) / limits[m].countsPerUnit;
        sum += d * d;
    }
    return std::sqrt(sum) / cycle;
}
