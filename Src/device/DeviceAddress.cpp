// The profile's device address: parsed once, in one place, for the start-up,
// the configuration dialog and the link itself.
#include "DeviceAddress.h"

#include <strings.h>

#include "ComNameRegistry.h"
#include "Protocol.h"

namespace {

// Host names longer than this are refused.
constexpr size_t kMaxHostLength = 253; // the longest DNS name
constexpr long kMaxTcpPort = 65535;
constexpr const char* kExpected = "expected COMn, TCP:host or TCP:host:port, or empty to scan";

// Only blanks and tabs are trimmed; an all-blank text gives an empty string, which means scan.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool HostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

DeviceAddress Refused(const std::string& problem) {
    DeviceAddress address;
    address.kind = DeviceAddress::Kind::Invalid;
    address.problem = problem;
    return address;
}

// "host" or "host:port" after the "TCP:".
DeviceAddress ParseTcp(const std::string& rest) {
    // The host is everything up to the first colon; a second colon ends up in the port digits and
    // fails the digit check, so "h:1:2" is refused.
    const size_t colon = rest.find(':');
    const std::string host = rest.substr(0, colon);
    if (host.empty())
        return Refused("host name missing");
    if (host.size() > kMaxHostLength)
        return Refused("host name longer than 253 characters");
    for (char c : host) {
        if (!HostCharacter(c))
            return Refused("host name may hold only letters, digits, '.', '-' and '_'");
    }
    // A leading '.' or '-' is refused, while a leading digit or '_' passes.
    if (host.front() == '.' || host.front() == '-')
        return Refused("host name must begin with a letter or a digit");
    long port = proto::kTcpService;
    if (colon != std::string::npos) {
        const std::string digits = rest.substr(colon + 1);
        // At most five digits keeps stol within range; "0" and "99999" pass this check but fail
        // the range check below.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return Refused("TCP port must be a number from 1 to 65535");
        port = std::stol(digits);
        if (port < 1 || port > kMaxTcpPort)
            return Refused("TCP port must be a number from 1 to 65535");
    }
    DeviceAddress address;
    address.kind = DeviceAddress::Kind::Tcp;
    // The port is always written out, so "TCP:box" becomes "TCP:box:" followed by kTcpService.
    address.connectText = "TCP:" + host + ":" + std::to_string(port);
    return address;
}

} // namespace

DeviceAddress ParseDeviceAddress(const std::string& text) {
    const std::string address = Trimmed(text);
    // An empty text keeps the default Kind::Scan.
    if (address.empty())
        return {};
    // The prefix is matched without regard to case, but connectText always begins with "TCP:" in
    // capitals.
    if (address.size() >= 4 && strncasecmp(address.c_str(), "TCP:", 4) == 0)
        return ParseTcp(address.substr(4));
    // Only the prefix is checked here; the registry's canonical name decides, and an empty result
    // is refused.
    if (strncasecmp(address.c_str(), "COM", 3) == 0) {
        const std::string name = platform::ComNameRegistry::CanonicalName(address);
        if (name.empty())
            return Refused("COM port must be COM1 to COM99");
        DeviceAddress com;
        com.kind = DeviceAddress::Kind::Com;
        com.connectText = name;
        return com;
    }
    return Refused(kExpected);
}

std::string SocketAddress(const std::string& connectAddress) {
    // The first four characters are skipped as "TCP:"; a shorter text gives an empty rest and so
    // ":service".
    const std::string rest = connectAddress.size() > 4 ? connectAddress.substr(4) : std::string();
    if (rest.find(':') != std::string::npos)
        return rest;
    return rest + ":" + std::to_string(proto::kTcpService);
}

std::string DescribeBoardAddress(const std::string& address, bool fixed) {
    return address + (fixed ? " (fixed address)" : " (found by scan)");
}
