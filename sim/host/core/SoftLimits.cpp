/*
 * Checks planned moves and jogs against each axis's soft limits. SoftLimitProblem asks the local
 * Extent helper for the lowest and highest value each enabled axis reaches along a straight or arc
 * segment, and returns a message for the first axis found out of bounds. SoftLimitRoom is the jog
 * side: it turns one axis's limit into the distance still free in one direction.
 */
#include "SoftLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Lets a path that ends exactly on a limit pass despite floating-point error in the arc sums.
constexpr double kSlack = 1e-9; // units: rounding, not travel
// Indexed by axis number, for the message only.
const char* const kAxisNames[kMcMaxAxes] = {"X",   "Y",   "Z",   "A",   "B",   "C",
                                            "OB1", "OB2", "OB3", "OB4", "OB5", "OB6"};

// The lowest and highest an axis gets along the path.
void Extent(const PathSegment& path, size_t axis, double* low, double* high) {
    *low = std::min(path.start[axis], path.end[axis]);
    *high = std::max(path.start[axis], path.end[axis]);
    // Length of this axis's part of the arc plane. It is zero for straight moves and for axes
    // across the plane, whose values change linearly so the endpoints already bound them.
    const double inPlane = path.arc ? std::hypot(path.e1[axis], path.e2[axis]) : 0.0;
    if (inPlane <= 0.0)
        return;
    // r (cos t e1 + sin t e2) peaks at t = atan2(e2, e1) and bottoms out half a turn on.
    const double peak = std::atan2(path.e2[axis], path.e1[axis]);
    for (double extreme : {peak, peak + kPi}) {
        // Brings the angle into [0, 2π), as the sweep is measured from the start at t = 0. For
        // example, a peak at -π/2 becomes 3π/2.
        double t = std::fmod(extreme, 2 * kPi);
        if (t < 0.0)
            t += 2 * kPi;
        // An extreme the arc never reaches is skipped. With a sweep of π/2, an extreme at π does
        // not count.
        if (t > path.sweep)
            continue;
        // Fraction of the way along, used to blend the start and end radii and to add the linear
        // (helical) offset.
        const double f = t / path.sweep;
        const double r = path.startRadius + (path.endRadius - path.startRadius) * f;
        const double value = path.centre[axis] +
                             r * (std::cos(t) * path.e1[axis] + std::sin(t) * path.e2[axis]) +
                             path.linear[axis] * f;
        *low = std::min(*low, value);
        *high = std::max(*high, value);
    }
}

} // namespace

std::string SoftLimitProblem(const Kinematics& kinematics, const PathSegment& path) {
    for (size_t a = 0; a < kinematics.soft.size(); ++a) {
        const Kinematics::SoftLimit& limit = kinematics.soft[a];
        if (!limit.enabled)
            continue;
        double low = 0.0, high = 0.0;
        Extent(path, a, &low, &high);
        // Travel past a limit is refused only if it also goes past where the axis starts. With max
        // 100, a move from 110 to 105 has high 110, which is not above its start, so it is allowed
        // back.
        const bool over = high > limit.max + kSlack && high > path.start[a] + kSlack;
        const bool under = low < limit.min - kSlack && low < path.start[a] - kSlack;
        if (over || under) {
            char text[160];
            std::snprintf(text, sizeof text, "%s would go to %.4f, past its soft limit %.4f",
                          kAxisNames[a], over ? high : low, over ? limit.max : limit.min);
            return text;
        }
    }
    return {};
}

double SoftLimitRoom(const Kinematics& kinematics, int32_t axis, double from, int direction,
                     double reach) {
    if (axis < 0 || axis >= kMcMaxAxes)
        return 0.0;
    const Kinematics::SoftLimit& limit = kinematics.soft[static_cast<size_t>(axis)];
    if (!limit.enabled)
        return reach;
    // Negative when the axis already sits past the limit, and then clamped to 0. With max 100 and
    // reach 5, from 98 this gives 2; from 102 it gives 0.
    const double room = direction > 0 ? limit.max - from : from - limit.min;
    return std::clamp(room, 0.0, reach);
}
