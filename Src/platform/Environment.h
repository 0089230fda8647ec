// The process environment, as the C runtime's getenv() sees it, so that a
// library in the same process reads what its host set.
#pragma once

#include <string>

namespace platform {

// Sets name to value; an existing value is kept unless overwrite. False when
// the system refuses (a name with '=' or empty).
bool SetEnvironment(const std::string& name, const std::string& value, bool overwrite);

} // namespace platform
