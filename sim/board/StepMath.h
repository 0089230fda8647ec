// Step arithmetic shared by the motion queue's ramp and homing: positions
// wrap as the board's 32-bit counters do, and speeds below a step per
// millisecond are kept in millionths of a step, so that an acceleration in
// steps/s^2 is exactly the change of speed per millisecond.
#pragma once

#include <cstdint>

namespace boardsim {

constexpr int64_t kMicroSteps = 1000000; // millionths of a step in a step

// position + steps, wrapping at 32 bits (never undefined overflow).
inline int32_t AddSteps(int32_t position, int64_t steps) {
    return int32_t(uint32_t(position) + uint32_t(uint64_t(steps)));
}

} // namespace boardsim
