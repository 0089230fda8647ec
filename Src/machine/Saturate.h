// A double the board takes as a 32-bit integer: truncated toward zero and
// held inside the range, never wrapped; not-a-number is 0.
#pragma once

#include <cmath>
#include <cstdint>

inline int32_t SaturatedInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}
