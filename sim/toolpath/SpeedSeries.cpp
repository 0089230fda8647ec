#include "SpeedSeries.h"

#include <algorithm>
#include <cmath>

namespace toolpath {

namespace {

constexpr double kCycle = 0.001; // one planner sample, one board entry

// A stream's points in its own time, then moved so t = 0 is the first motion.
void Align(SpeedSeries& series, double firstMoving, double firstSample) {
    series.origin = series.moved ? firstMoving : firstSample;
    for (SpeedPoint& point : series.points)
        point.t -= series.origin;
}

} // namespace

SpeedSeries PlannerSpeeds(const PlannerRecording& recording, MotorPair motors) {
    SpeedSeries series;
    const auto& samples = recording.samples;
    if (samples.empty())
        return series;
    series.points.reserve(samples.size() + 16);
    series.points.push_back({samples[0].time, 0.0});
    double firstMoving = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const double dx = samples[i].position[motors.x] - samples[i - 1].position[motors.x];
        const double dy = samples[i].position[motors.y] - samples[i - 1].position[motors.y];
        // Idle stretches are left out of the recording: the speed was 0 there
        // until the cycle before this sample.
        if (samples[i].time - samples[i - 1].time > 1.5 * kCycle)
            series.points.push_back({samples[i].time - kCycle, 0.0});
        // A standing planner moves nothing: a jump into an idle sample is a
        // synchronisation (after a disable, say), not a speed.
        const double speed = samples[i].idle ? 0.0 : std::hypot(dx, dy) / kCycle;
        if (speed > 0 && !series.moved) {
            series.moved = true;
            firstMoving = samples[i].time;
        }
        series.points.push_back({samples[i].time, speed});
    }
    Align(series, firstMoving, samples[0].time);
    return series;
}

SpeedSeries BoardSpeeds(const BoardRecord& record, MotorPair motors) {
    SpeedSeries series;
    const auto& entries = record.entries;
    if (entries.empty())
        return series;
    series.points.reserve(entries.size() + 16);
    double firstMoving = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const double t = double(entries[i].ms) * kCycle;
        // At rest before the first entry and wherever the board ran none.
        if (i == 0 || entries[i].ms - entries[i - 1].ms > 1)
            series.points.push_back({t - kCycle, 0.0});
        const double speed =
            std::hypot(double(entries[i].delta[motors.x]), double(entries[i].delta[motors.y])) /
            kCycle;
        if (speed > 0 && !series.moved) {
            series.moved = true;
            firstMoving = t;
        }
        series.points.push_back({t, speed});
    }
    Align(series, firstMoving, double(entries[0].ms) * kCycle);
    return series;
}

double PeakSpeed(const SpeedSeries& series) {
    double peak = 0;
    for (const SpeedPoint& point : series.points)
        peak = std::max(peak, point.speed);
    return peak;
}

SpeedUnit SpeedUnitFor(double stepsPerUnit) {
    if (!(stepsPerUnit > 0))
        return SpeedUnit{};
    return SpeedUnit{60.0 / stepsPerUnit, "units/min"};
}

} // namespace toolpath
