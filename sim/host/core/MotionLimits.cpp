/*
 * Turns motor limits in counts into per-axis limits in machine units. From those it derives a path
 * speed and acceleration cap for one line or arc segment, and a speed for the corner between two
 * segments. Both CapsOf and JunctionOf scale each axis's limit by how much of the path's direction
 * falls on that axis.
 */
#include "MotionLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

AxisRates AxisRates::Of(const Kinematics& kinematics) {
    AxisRates r;
    for (const Kinematics::Motor& m : kinematics.motors) {
        // Motors with no valid axis or zero counts per unit are skipped; an axis with no motor
        // keeps rate 0, which CapsOf and JunctionOf treat as placing no limit.
        if (m.axis < 0 || m.axis >= kMcMaxAxes || m.countsPerUnit == 0.0)
            continue;
        const size_t a = static_cast<size_t>(m.axis);
        const double v = m.maxVelocity / std::fabs(m.countsPerUnit);
        const double acc = m.maxAccel / std::fabs(m.countsPerUnit);
        // Motors sharing an axis give it the slowest of them: 40000 counts/s at 1000 counts per
        // unit is 40 units/s, and with a second motor at 30 units/s the axis gets 30.
        r.velocity[a] = r.velocity[a] == 0.0 ? v : std::min(r.velocity[a], v);
        r.accel[a] = r.accel[a] == 0.0 ? acc : std::min(r.accel[a], acc);
    }
    return r;
}

SegmentCaps CapsOf(const PathSegment& path, const AxisRates& rates, double feed,
                   const AxisVector& reserve) {
    double v = kInf, a = kInf;
    // The axis's acceleration less what reserve holds back, never below 0.
    auto budget = [&](size_t i) { return std::max(0.0, rates.accel[i] - reserve[i]); };
    if (path.length <= 0.0)
        return {1.0, 1.0};
    if (!path.arc) {
        const AxisVector u = path.StartDirection();
        for (size_t i = 0; i < u.size(); ++i) {
            const double share = std::fabs(u[i]);
            if (share <= 1e-12 || rates.velocity[i] <= 0.0)
                continue;
            // Along direction (0.6, 0.8) with 40 units/s on both axes, the caps are 40/0.6 = 66.7
            // and 40/0.8 = 50, so v is 50.
            v = std::min(v, rates.velocity[i] / share);
            a = std::min(a, budget(i) / share);
        }
    } else {
        // In the plane the acceleration has a part along the path and one
        // towards the centre; their sum must stay within the plane's axes.
        const double around = 0.5 * (path.startRadius + path.endRadius) * path.sweep;
        // around approximates the in-plane arc length from the mean radius; planeShare is the part
        // of the path length it makes up, capped at 1.
        const double planeShare = std::min(1.0, around / path.length);
        double planeAccel = kInf;
        for (size_t i = 0; i < path.e1.size(); ++i) {
            const double inPlane = std::hypot(path.e1[i], path.e2[i]);
            const double linear = std::fabs(path.linear[i]) / path.length;
            if (rates.velocity[i] <= 0.0)
                continue;
            if (inPlane > 1e-12) {
                v = std::min(v, rates.velocity[i] / (planeShare * inPlane + linear));
                planeAccel = std::min(planeAccel, budget(i));
            } else if (linear > 1e-12) {
                v = std::min(v, rates.velocity[i] / linear);
                a = std::min(a, budget(i) / linear);
            }
        }
        if (std::isfinite(planeAccel)) {
            // Towards the centre at most 0.8 of it at full speed, so the path
            // keeps at least 0.6 of it to speed up and slow down.
            const double r = std::max(path.MinRadius(), 1e-9);
            // With a budget of 100 and r = 2, v is at most sqrt(160) = 12.6, giving normal 80 and
            // along 60; a lower feed applied first lowers normal and leaves more for along.
            v = std::min(v, std::sqrt(0.8 * planeAccel * r));
            if (feed > 0.0)
                v = std::min(v, feed);
            const double normal = v * v / r;
            const double along =
                std::sqrt(std::max(0.0, planeAccel * planeAccel - normal * normal));
            a = std::min(a, along / planeShare);
        }
    }
    if (feed > 0.0)
        v = std::min(v, feed);
    // When no axis constrained the segment, v falls back to 1, and a is kept above zero.
    if (!std::isfinite(v))
        v = 1.0;
    if (!std::isfinite(a) || a <= 0.0)
        a = 1e-6;
    return {v, a};
}

Junction JunctionOf(const PathSegment& before, const PathSegment& after, const AxisRates& rates,
                    double speedCap, double cycle) {
    Junction j;
    const AxisVector u1 = before.EndDirection(), u2 = after.StartDirection();
    // Floored so the divisions and comparisons below never see a zero length.
    const double shortest = std::max(1e-12, std::min(before.length, after.length));
    double v = speedCap;
    AxisVector du{};
    for (size_t i = 0; i < du.size(); ++i) {
        du[i] = rates.velocity[i] > 0.0 ? std::fabs(u2[i] - u1[i]) : 0.0; // no motor, no limit
        if (du[i] <= 1e-12)
            continue;
        // The turn's demand at speed s: s * du * max(1 / cycle, s / shortest).
        const double share = kTurnShare * rates.accel[i];
        // First assume the turn happens within one cycle; when that speed would cross the shortest
        // segment in under a cycle, the spread over that segment applies instead. With share 100,
        // du 0.5 and a 1 ms cycle, s = 0.2; with shortest 0.0001 the limit is 0.1, so s = sqrt(100
        // * 0.0001 / 0.5) = 0.141.
        double s = share * cycle / du[i];
        if (s > shortest / cycle)
            s = std::sqrt(share * shortest / du[i]);
        v = std::min(v, s);
    }
    j.speed = std::max(0.0, v);
    for (size_t i = 0; i < du.size(); ++i)
        j.demand[i] = j.speed * du[i] * std::max(1.0 / cycle, j.speed / shortest);
    return j;
}
