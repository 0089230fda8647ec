// The packet and device status tables of the board link.
#include "StatusNames.h"

#include <iterator>

namespace {


// Indexed by status code: entry n is the text of code n, so the order must follow the codes and a
// new text can only go at the end.
constexpr const char* kDeviceStatusTexts[] = {
    "No error",
    "Invalid parameter",
    "Invalid motor number",
    "Device is busy",
    "Homing internal error",
    "On HOME switch",
    "Invalid communication type",
    "Communication error",
    "Firmware download in progress",
    "Firmware download failed",
    "Firmware download aborted by user",
    "No device found",
    "Command not allowed",
    "VEXL-385 unavailable",
    "No PROBE input defined",
    "PROBE already in progress",
    "PROBE input already active",
    "Unable to synchronize communications",
    "EStop active, not allowed",
    "Cannot communicate with device",
    "Operation aborted",
    "Operation not supported",
};

// Codes from 100 on are the link's own failures.
constexpr const char* kInternalDeviceStatusTexts[] = {
    "Device already open",       "Comms initialization failed",
    "No device found",           "Could not read from device",
    "Could not write to device", "Device timeout",
    "No info from device",       "Unknown device error",
    "No status from device",     "Thread error",
    "Device not configured",
};
// Code 100 maps to the first entry of the internal table, so its eleven texts cover 100..110.
constexpr int kFirstInternalDeviceStatus = 100;

} // namespace


const char* DeviceStatusText(int status) {
    if (status >= 0 && status < int(std::size(kDeviceStatusTexts)))
        return kDeviceStatusTexts[status];
    // A status below 100 gives a negative index and falls through to nullptr; 105 gives index 5,
    // "Device timeout".
    const long index = long(status) - kFirstInternalDeviceStatus;
    if (index >= 0 && index < long(std::size(kInternalDeviceStatusTexts)))
        return kInternalDeviceStatusTexts[index];
    return nullptr;
}

std::string DeviceStatusName(int status) {
    const char* text = DeviceStatusText(status);
    // Negative codes, 22..99 and codes past 110 land here, e.g. 42 gives "Unknown Device Error
    // 42".
    if (text == nullptr)
        return "Unknown Device Error " + std::to_string(status);
    // Only codes that found a text reach this point, so any code from 100 on is an internal one:
    // 105 gives "Internal Device Error 105 (Device timeout)".
    if (status >= kFirstInternalDeviceStatus)
        return "Internal Device Error " + std::to_string(status) + " (" + text + ")";
    return text;
}
