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

namespace {

// The board's speeds with each entry at the given seconds; firstMoving is
// the own time of its first entry that moves X or Y, when one does.
SpeedSeries BoardSeries(const BoardRecord& record, MotorPair motors,
                        const std::vector<double>& seconds, double* firstMoving) {
    SpeedSeries series;
    const auto& entries = record.entries;
    series.points.reserve(entries.size() + 16);
    for (size_t i = 0; i < entries.size(); ++i) {
        const double t = seconds[i];
        // At rest before the first entry and wherever the board ran none.
        if (i == 0 || t - seconds[i - 1] > 1.5 * kCycle)
            series.points.push_back({t - kCycle, 0.0});
        const double speed =
            std::hypot(double(entries[i].delta[motors.x]), double(entries[i].delta[motors.y])) /
            kCycle;
        if (speed > 0 && !series.moved) {
            series.moved = true;
            *firstMoving = double(entries[i].ms) * kCycle;
        }
        series.points.push_back({t, speed});
    }
    return series;
}

} // namespace

SpeedSeries BoardSpeeds(const BoardRecord& record, MotorPair motors) {
    const auto& entries = record.entries;
    if (entries.empty())
        return SpeedSeries{};
    std::vector<double> seconds;
    seconds.reserve(entries.size());
    for (const BoardEntry& entry : entries)
        seconds.push_back(double(entry.ms) * kCycle);
    double firstMoving = 0;
    SpeedSeries series = BoardSeries(record, motors, seconds, &firstMoving);
    Align(series, firstMoving, seconds.front());
    return series;
}

SpeedSeries BoardSpeedsOnPlanner(const BoardRecord& record, MotorPair motors,
                                 const BoardClock& clock, const SpeedSeries& planner) {
    const auto& entries = record.entries;
    if (!clock.matched || clock.seconds.size() != entries.size())
        return BoardSpeeds(record, motors);
    double firstMoving = double(entries.front().ms) * kCycle;
    SpeedSeries series = BoardSeries(record, motors, clock.seconds, &firstMoving);
    for (SpeedPoint& point : series.points)
        point.t -= planner.origin;
    series.origin = firstMoving;
    series.onPlanner = true;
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
