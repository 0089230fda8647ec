// The host's names of its signals, as shown in its configuration and logs.
#pragma once

#include <cstdint>
#include <string>

std::string SignalName(int32_t number);
