// The plot's colours. The planner is drawn wide and light, the board narrow
// and dark over it: where they agree the board's line runs inside the
// planner's band, where they part each shows on its own.
#pragma once

#include "Canvas.h"

namespace toolpath {

constexpr Rgb kBackground = 0xFFFFFF;
constexpr Rgb kGrid = 0xE4E4E4;
constexpr Rgb kFrame = 0x505050;
constexpr Rgb kText = 0x202020;
constexpr Rgb kPlanner = 0x8CB4F0;
constexpr Rgb kBoard = 0xC81E1E;
constexpr Rgb kPlannerEnd = 0x1E46A0;
constexpr Rgb kBoardEnd = 0x5A0A0A;

constexpr int kPlannerPen = 7;
constexpr int kBoardPen = 3;
constexpr int kSpeedPlannerPen = 5;
constexpr int kSpeedBoardPen = 1;

} // namespace toolpath
