// Numbers as the plot and the summary print them: no trailing zeros, no "-0".
#pragma once

#include <string>

namespace toolpath {

// value with at most `decimals` decimals (0..9), trailing zeros dropped.
std::string NumberText(double value, int decimals);

} // namespace toolpath
