// Where an axis gets its ticks: round steps of 1, 2 or 5 times a power of ten.
#pragma once

#include <string>
#include <vector>

namespace toolpath {

struct AxisTicks {
    double step = 1;
    std::vector<double> values; // within [low, high], ascending
};

// About `wanted` ticks over [low, high]; at most 100 whatever the range.
AxisTicks NiceTicks(double low, double high, int wanted);

// A tick's label with as many decimals as its step needs.
std::string TickLabel(double value, double step);

} // namespace toolpath
