// COM names as every system spells them; the registries differ only in where
// the device behind a name is looked up.
#include "ComName.h"
#include "ComNameRegistry.h"

namespace platform {

int ComNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 5)
        return 0;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(name[0]) != 'c' || lower(name[1]) != 'o' || lower(name[2]) != 'm')
        return 0;
    int number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    if (name[3] == '0')
        return 0;
    return number;
}

std::string ComNameRegistry::CanonicalName(const std::string& name) {
    int number = ComNumber(name);
    return number >= 1 && number <= 99 ? "COM" + std::to_string(number) : std::string();
}

bool ComNameRegistry::IsUsbCdc(const std::string& target) {
    return target.find("USBSER") != std::string::npos || target.rfind("/dev/ttyACM", 0) == 0;
}

} // namespace platform
