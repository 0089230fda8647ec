// Time profiles for one move: a trapezoid (or triangle) of path speed within
// a velocity and an acceleration, sampled at fixed cycle times, ending
// exactly on the path's end.
#pragma once

struct Trapezoid {
    double length = 0.0; // path units
    double velocity = 0.0;
    double accel = 0.0;
    double accelTime = 0.0;
    double duration = 0.0;

    // A profile that covers length with at most the given velocity and
    // acceleration (both > 0); a zero length gives a zero duration.
    static Trapezoid Plan(double length, double velocity, double accel);
    // The distance covered at time t, clamped to [0, length].
    double DistanceAt(double t) const;
};
