// The geometry of one move: a straight line, or an arc (a circle in the plane
// of two unit vectors, its radius blended from the start's to the end's, with
// the other axes moving linearly beside it: a helix). Positions are taken by
// distance along the move; the end is exact.
#pragma once

#include <array>

#include "HostApiRecords.h"

using AxisVector = std::array<double, kMcMaxAxes>;

struct PathSegment {
    bool arc = false;
    AxisVector start{}, end{};
    double length = 0.0;
    // Arcs: centre, e1 towards the start, e2 a quarter turn on in the
    // direction of travel; sweep > 0 in radians; linear the other axes' travel.
    AxisVector centre{}, e1{}, e2{}, linear{};
    double startRadius = 0.0, endRadius = 0.0, sweep = 0.0;

    static PathSegment Line(const AxisVector& start, const AxisVector& end);
    // An arc in the XY plane about (cx, cy); the start and end points give
    // the radii. A full turn when the end's XY equals the start's.
    static PathSegment ArcXy(const AxisVector& start, const AxisVector& end, double cx, double cy,
                             bool clockwise);

    AxisVector At(double distance) const;
    // Unit direction of travel at the start and at the end.
    AxisVector StartDirection() const { return Direction(0.0); }
    AxisVector EndDirection() const { return Direction(1.0); }
    // The largest radius the arc has (0 for a line).
    double MaxRadius() const;
    // The smallest radius the arc has (0 for a line).
    double MinRadius() const;

private:
    AxisVector Direction(double fraction) const;
};
