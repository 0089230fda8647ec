// Host message names as a job script writes them (MSG_ENABLE ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t> MessageNumberOf(std::string_view name);
// The name of a host message number, or null for numbers without one.
const char* MessageNameOf(int32_t number);
