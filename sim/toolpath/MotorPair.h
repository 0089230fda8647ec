// The two motors drawn as X and Y of the path and whose speed is plotted.
#pragma once

namespace toolpath {

struct MotorPair {
    int x = 0;
    int y = 1;
};

} // namespace toolpath
