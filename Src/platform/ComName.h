// Parsing of COM port names, shared by every system's registry.
#pragma once

#include <string>

namespace platform {

// The port number of "COM<n>" in any case, or 0 when it is not one (leading
// zeros are refused: "COM04" is not a name of COM4). No upper bound here.
int ComNumber(const std::string& name);

} // namespace platform
