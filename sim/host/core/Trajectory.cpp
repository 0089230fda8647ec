#include "Trajectory.h"

#include <algorithm>
#include <cmath>

Trapezoid Trapezoid::Plan(double length, double entry, double exit, double velocity, double accel) {
    Trapezoid p;
    p.length = std::max(0.0, length);
    p.accel = accel > 0.0 ? accel : 1.0;
    p.entry = std::max(0.0, entry);
    const double a = p.accel, L = p.length;
    // What the length allows: speeding up all the way, or braking all the way.
    const double reachable = std::sqrt(p.entry * p.entry + 2 * a * L);
    p.exit = std::clamp(exit, 0.0, reachable);
    if (p.entry * p.entry - p.exit * p.exit > 2 * a * L) {
        // Cannot brake to the exit in time: brake as hard as allowed, and
        // arrive as slow as that makes it.
        p.exit = std::sqrt(p.entry * p.entry - 2 * a * L);
    }
    const double top = std::max({velocity, p.entry, p.exit});
    p.peak = std::min(top, std::sqrt((2 * a * L + p.entry * p.entry + p.exit * p.exit) / 2));
    p.peak = std::max({p.peak, p.entry, p.exit});
    p.tAccel = (p.peak - p.entry) / a;
    p.tDecel = (p.peak - p.exit) / a;
    const double dAccel = (p.peak * p.peak - p.entry * p.entry) / (2 * a);
    const double dDecel = (p.peak * p.peak - p.exit * p.exit) / (2 * a);
    const double cruise = std::max(0.0, L - dAccel - dDecel);
    p.tCruise = p.peak > 0.0 ? cruise / p.peak : 0.0;
    p.duration = p.tAccel + p.tCruise + p.tDecel;
    return p;
}

double Trapezoid::DistanceAt(double t) const {
    if (t <= 0.0)
        return 0.0;
    if (t >= duration)
        return length;
    double d;
    if (t < tAccel) {
        d = entry * t + 0.5 * accel * t * t;
    } else if (t < tAccel + tCruise) {
        d = (peak * peak - entry * entry) / (2 * accel) + peak * (t - tAccel);
    } else {
        const double left = duration - t; // measured back from the end
        d = length - (exit * left + 0.5 * accel * left * left);
    }
    return std::clamp(d, 0.0, length);
}

double Trapezoid::VelocityAt(double t) const {
    if (t <= 0.0)
        return entry;
    if (t >= duration)
        return exit;
    if (t < tAccel)
        return entry + accel * t;
    if (t < tAccel + tCruise)
        return peak;
    return exit + accel * (duration - t);
}
