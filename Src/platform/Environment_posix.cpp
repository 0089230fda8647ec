/*
 * Passes straight to setenv, which itself rejects empty names and names containing '='.
 */
#include "Environment.h"

#include <cstdlib>

namespace platform {

bool SetEnvironment(const std::string& name, const std::string& value, bool overwrite) {
    return setenv(name.c_str(), value.c_str(), overwrite ? 1 : 0) == 0;
}

} // namespace platform
