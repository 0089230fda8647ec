// COM names on Windows are the system's DOS device names: QueryDosDevice
// gives the NT device behind one ("\Device\USBSER000" for a USB CDC port),
// the port is opened as "\\.\COMn". The directory of the other systems has
// no meaning here; Directory() names the device namespace.
#include "ComNameRegistry.h"
#include "ComName.h"
#include "Win32Error_win32.h"

#include <algorithm>
#include <cerrno>
#include <windows.h>

namespace platform {

namespace {

constexpr const char* kDeviceNamespace = "\\\\.\\";
// Room for the longest device name we accept; longer answers are refused.
constexpr DWORD kTargetChars = 1000;

} // namespace

std::string ComNameRegistry::DefaultDirectory() {
    return kDeviceNamespace;
}

void ComNameRegistry::SetDefaultDirectory(const std::string& /*directory*/) {}

std::string ComNameRegistry::Directory() const {
    return kDeviceNamespace;
}

std::string ComNameRegistry::QueryDevice(const std::string& name) const {
    const std::string canonical = CanonicalName(name);
    if (canonical.empty())
        return {};
    char target[kTargetChars + 1] = {};
    DWORD n = QueryDosDeviceA(canonical.c_str(), target, kTargetChars);
    if (n == 0)
        return {};
    // The answer is a list of strings; the first is the current mapping.
    target[kTargetChars] = '\0';
    return std::string(target, strnlen(target, kTargetChars));
}

// Every valid name is opened as "\\.\COMn", whatever driver is behind it
// (or none: the open then fails with the system's own error).
std::string ComNameRegistry::DevicePath(const std::string& name) const {
    const std::string canonical = CanonicalName(name);
    if (canonical.empty())
        return {};
    return kDeviceNamespace + canonical;
}

int ComNameRegistry::Publish(const std::string& name, const std::string& target) const {
    const std::string canonical = CanonicalName(name);
    if (canonical.empty() || target.empty())
        return EINVAL;
    if (!DefineDosDeviceA(DDD_RAW_TARGET_PATH, canonical.c_str(), target.c_str()))
        return LastWin32Code();
    return 0;
}

int ComNameRegistry::Unpublish(const std::string& name) const {
    const std::string canonical = CanonicalName(name);
    if (canonical.empty())
        return EINVAL;
    if (QueryDevice(canonical).empty())
        return ENOENT;
    if (!DefineDosDeviceA(DDD_REMOVE_DEFINITION, canonical.c_str(), nullptr))
        return LastWin32Code();
    return 0;
}

std::vector<std::string> ComNameRegistry::ListPorts() const {
    // Every DOS device name, as a list of strings; grow until it fits.
    std::string all(16384, '\0');
    DWORD n = 0;
    for (;;) {
        n = QueryDosDeviceA(nullptr, all.data(), DWORD(all.size()));
        if (n != 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER || all.size() >= (1u << 22))
            break;
        all.resize(all.size() * 2);
    }
    std::vector<int> numbers;
    for (size_t pos = 0; pos < n && all[pos] != '\0';) {
        const size_t end = all.find('\0', pos);
        const std::string entry = all.substr(pos, end == std::string::npos ? n - pos : end - pos);
        if (int number = ComNumber(entry); number >= 1 && number <= 99)
            numbers.push_back(number);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> names;
    names.reserve(numbers.size());
    for (int number : numbers)
        names.push_back("COM" + std::to_string(number));
    return names;
}

} // namespace platform
