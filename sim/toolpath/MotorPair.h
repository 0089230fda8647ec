// The two motors drawn as X and Y of the path and whose speed is plotted:
// 0 to kBoardMotors - 1, and within the planner's motor count (the program
// checks both before anything is drawn).
#pragma once

namespace toolpath {

struct MotorPair {
    int x = 0;
    int y = 1;
};

} // namespace toolpath
