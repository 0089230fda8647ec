// The axes' soft limits: a move that would take an axis past one is refused
// whole (moving back towards the allowed range is always allowed), and a jog
// ends at the limit.
#pragma once

#include <string>

#include "MotionLimits.h"

// Empty when the move keeps within the limits, else why not.
std::string SoftLimitProblem(const Kinematics& kinematics, const PathSegment& path);

// How far (>= 0) an axis may go from `from` in `direction` (+1 or -1)
// before its soft limit; `reach` when nothing stops it sooner.
double SoftLimitRoom(const Kinematics& kinematics, int32_t axis, double from, int direction,
                     double reach);
