/*
 * Builds the geometry of straight and arc moves and evaluates it by distance along the move. Line
 * and ArcXy fill a PathSegment's fields once; At and Direction then only read them. Lines are
 * interpolated between their ends. Arcs are traced with the e1/e2 basis about the centre, with the
 * radius blended and the non-XY axes moving linearly, giving a spiral or helix.
 */
#include "PathSegment.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Euclidean length over all axes.
double Norm(const AxisVector& v) {
    double sum = 0.0;
    for (double x : v)
        sum += x * x;
    return std::sqrt(sum);
}

} // namespace

PathSegment PathSegment::Line(const AxisVector& start, const AxisVector& end) {
    PathSegment s;
    s.start = start;
    s.end = end;
    AxisVector delta{};
    for (size_t a = 0; a < delta.size(); ++a)
        delta[a] = end[a] - start[a];
    s.length = Norm(delta);
    return s;
}

PathSegment PathSegment::ArcXy(const AxisVector& start, const AxisVector& end, double cx, double cy,
                               bool clockwise) {
    PathSegment s;
    s.arc = true;
    s.start = start;
    s.end = end;
    s.centre[0] = cx;
    s.centre[1] = cy;
    const double sx = start[0] - cx, sy = start[1] - cy;
    const double ex = end[0] - cx, ey = end[1] - cy;
    s.startRadius = std::hypot(sx, sy);
    s.endRadius = std::hypot(ex, ey);
    const double a0 = std::atan2(sy, sx);
    double sweep = std::atan2(ey, ex) - a0;
    // Forces the sweep to the travel direction: clockwise into [-2π, 0), otherwise into (0, 2π].
    // Coinciding XY ends give a full turn; for example, angles 0 to π/2 clockwise give a sweep of
    // -3π/2.
    if (clockwise) {
        while (sweep >= 0.0)
            sweep -= 2 * kPi;
    } else {
        while (sweep <= 0.0)
            sweep += 2 * kPi;
    }
    s.sweep = std::fabs(sweep);
    const double turn = clockwise ? -1.0 : 1.0;
    s.e1[0] = std::cos(a0);
    s.e1[1] = std::sin(a0);
    // e2 is e1 turned a quarter turn in the direction of travel, so a growing angle in At always
    // follows the path.
    s.e2[0] = -turn * std::sin(a0);
    s.e2[1] = turn * std::cos(a0);
    // From axis 2 on, e1 and e2 are zero, so putting the start in centre lets At use one formula
    // for every axis.
    for (size_t a = 2; a < s.linear.size(); ++a) {
        s.centre[a] = start[a]; // the other axes start where they are
        s.linear[a] = end[a] - start[a];
    }
    // The spiral's length is close to that of the mean circle.
    const double around = 0.5 * (s.startRadius + s.endRadius) * s.sweep;
    // Circular and linear travel are taken as perpendicular, so around 3 and linear 4 give a
    // length of 5.
    s.length = std::hypot(around, Norm(s.linear));
    return s;
}

AxisVector PathSegment::At(double distance) const {
    if (distance >= length)
        return end;
    if (distance <= 0.0)
        return start;
    const double f = distance / length;
    AxisVector p{};
    if (!arc) {
        for (size_t a = 0; a < p.size(); ++a)
            p[a] = start[a] + (end[a] - start[a]) * f;
        return p;
    }
    const double angle = sweep * f;
    const double r = startRadius + (endRadius - startRadius) * f;
    const double c = std::cos(angle), s = std::sin(angle);
    for (size_t a = 0; a < p.size(); ++a)
        p[a] = centre[a] + r * (c * e1[a] + s * e2[a]) + linear[a] * f;
    return p;
}

AxisVector PathSegment::Direction(double fraction) const {
    AxisVector d{};
    if (!arc) {
        for (size_t a = 0; a < d.size(); ++a)
            d[a] = end[a] - start[a];
    } else {
        const double angle = sweep * fraction;
        const double r = startRadius + (endRadius - startRadius) * fraction;
        const double dr = endRadius - startRadius; // per unit fraction
        const double c = std::cos(angle), s = std::sin(angle);
        for (size_t a = 0; a < d.size(); ++a)
            d[a] = dr * (c * e1[a] + s * e2[a]) + r * sweep * (-s * e1[a] + c * e2[a]) + linear[a];
    }
    const double n = Norm(d);
    if (n > 0.0) {
        for (double& x : d)
            x /= n;
    }
    return d;
}

double PathSegment::MaxRadius() const {
    return arc ? std::max(startRadius, endRadius) : 0.0;
}

double PathSegment::MinRadius() const {
    return arc ? std::min(startRadius, endRadius) : 0.0;
}
