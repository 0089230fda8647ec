/*
 * Formats with printf's fixed notation at 0 to 9 decimals, then trims the result.
 */
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace toolpath {

std::string NumberText(double value, int decimals) {
    if (!std::isfinite(value))
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 9), value);
    std::string out(text);
    // Trimming only after a point keeps "100" whole; 2.50 becomes "2.5" and 3.000 becomes "3".
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    // -0.0001 at 3 decimals prints "-0.000", which trims to "-0" and becomes "0".
    if (out == "-0")
        out = "0";
    return out;
}

} // namespace toolpath
