// The C runtime's copy of the environment, which getenv() reads: the Win32
// environment block is a separate copy that getenv() does not see.
#include "Environment.h"

#include <cstdlib>

namespace platform {

bool SetEnvironment(const std::string& name, const std::string& value, bool overwrite) {
    if (name.empty() || name.find('=') != std::string::npos)
        return false;
    if (!overwrite && std::getenv(name.c_str()) != nullptr)
        return true;
    return _putenv_s(name.c_str(), value.c_str()) == 0;
}

} // namespace platform
