// A number in user texts as a stream writes it by default (six significant
// digits, no trailing zeros): "12000", "0.5", "1.5e+06".
#pragma once

#include <cstdio>
#include <string>

inline std::string NumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
