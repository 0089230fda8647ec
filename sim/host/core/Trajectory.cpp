#include "Trajectory.h"

#include <algorithm>
#include <cmath>

Trapezoid Trapezoid::Plan(double length, double velocity, double accel) {
    Trapezoid p;
    p.length = std::max(0.0, length);
    if (p.length <= 0.0 || velocity <= 0.0 || accel <= 0.0)
        return p;
    // A triangle when the move is too short to reach the velocity.
    p.velocity = std::min(velocity, std::sqrt(p.length * accel));
    p.accel = accel;
    p.accelTime = p.velocity / accel;
    p.duration = p.length / p.velocity + p.accelTime;
    return p;
}

double Trapezoid::DistanceAt(double t) const {
    if (t <= 0.0)
        return 0.0;
    if (t >= duration)
        return length;
    if (t < accelTime)
        return 0.5 * accel * t * t;
    const double cruiseEnd = duration - accelTime;
    if (t <= cruiseEnd)
        return 0.5 * accel * accelTime * accelTime + velocity * (t - accelTime);
    const double left = duration - t;
    return std::max(0.0, length - 0.5 * accel * left * left);
}
