// Time profiles along a path: a trapezoid (or triangle) of path speed from an
// entry speed to an exit speed within a top speed and an acceleration, and a
// braking ramp. Sampled at any time, they end exactly on their length.
#pragma once

struct Trapezoid {
    double length = 0.0; // path units
    double entry = 0.0, exit = 0.0, peak = 0.0;
    double accel = 0.0;
    double tAccel = 0.0, tCruise = 0.0, tDecel = 0.0;
    double duration = 0.0;

    // Covers length from entry to exit speed with at most velocity and
    // accel. An exit out of reach is moved to the nearest reachable speed.
    static Trapezoid Plan(double length, double entry, double exit, double velocity, double accel);
    // The distance covered at time t, within [0, length].
    double DistanceAt(double t) const;
    double VelocityAt(double t) const;
};

// Slowing from speed at accel until stopped: how far that goes.
inline double BrakingDistance(double speed, double accel) {
    return accel > 0.0 ? speed * speed / (2.0 * accel) : 0.0;
}
