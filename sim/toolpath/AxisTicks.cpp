/*
 * Picks a round tick step for a range, lists the multiples of that step that fall inside the
 * range, and formats each tick with just enough decimals for that step.
 */
#include "AxisTicks.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace toolpath {

AxisTicks NiceTicks(double low, double high, int wanted) {
    AxisTicks ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || high <= low)
        return ticks;
    const double raw = (high - low) / std::max(wanted, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    // For example, [0, 37] with 5 wanted gives raw 7.4, power 1 and fraction 7.4, so the step is 5
    // and the ticks are 0, 5, ..., 35.
    ticks.step = (fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10) * power;
    const double first = std::ceil(low / ticks.step - 1e-9);
    for (int i = 0; i <= 100; ++i) {
        const double v = (first + i) * ticks.step;
        if (v > high + ticks.step * 1e-9)
            break;
        // Sums within a hair of zero are snapped to exactly 0, so rounding residue does not print
        // as a tiny number.
        ticks.values.push_back(std::abs(v) < ticks.step * 1e-9 ? 0.0 : v);
    }
    return ticks;
}

std::string TickLabel(double value, double step) {
    // A step of 0.02 gives ceil(1.699) = 2 decimals; the 1e-9 keeps a step of 0.1 at 1 decimal
    // despite floating-point error.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return NumberText(value, decimals);
}

} // namespace toolpath
