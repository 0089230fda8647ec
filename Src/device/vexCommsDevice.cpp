// The transport base: error recording and its log lines, and helpers both
// transports use.
#include "vexCommsDevice.h"

#include <climits>
#include <cmath>

#include "DebugLog.h"
#include "StatusNames.h"
#include "SystemError.h"

namespace {
// The text stored for a device error of 0, in place of a status name.
constexpr const char* kNoDeviceError = "No Error";
}

vexCommsDevice::vexCommsDevice(std::string name) : m_name(std::move(name)) {
    // Fills both code and text pairs at construction, so the getters hold code 0 with its text
    // before any operation runs.
    ClearErrors();
}

vexCommsDevice::~vexCommsDevice() {
    vexlLog::Write(LOG_DEBUG, "vexCommsDevice destructor");
    // Runs the base's own Disconnect: the subclass is gone by now.
    vexCommsDevice::Disconnect();
}

void vexCommsDevice::Disconnect() {
    vexlLog::Write(LOG_INFO, "vexCommsDevice::Disconnect()");
}

void vexCommsDevice::ClearErrors() {
    StoreOSError(0);
    StoreDeviceError(0);
}

void vexCommsDevice::StoreOSError(int code) {
    m_osError = code;
    m_osErrorText = platform::SystemErrorText(code);
}

void vexCommsDevice::StoreDeviceError(int code) {
    m_deviceError = code;
    // Zero gets its own text, and any other code goes through DeviceStatusName: 3 gives "Device is
    // busy", 105 gives "Internal Device Error 105 (Device timeout)".
    m_deviceErrorText = code == 0 ? kNoDeviceError : DeviceStatusName(code);
}

void vexCommsDevice::SetOSError(int code, const std::string& context) {
    StoreOSError(code);
    vexlLog::Write(LOG_ERROR, "%s OS error %ld (%s) %s", m_name.c_str(), long(code),
                   m_osErrorText.c_str(), context.c_str());
}

void vexCommsDevice::SetDeviceError(int code, const std::string& context) {
    StoreDeviceError(code);
    vexlLog::Write(LOG_ERROR, "%s device error %d (%s) %s", m_name.c_str(), code,
                   m_deviceErrorText.c_str(), context.c_str());
}

void vexCommsDevice::TrackLargestFrame(uint32_t frameLength, const uint8_t* packet, int length) {
    // Only a strictly larger frame is recorded, so the log shows one line per new maximum and
    // equal frames cost nothing.
    if (frameLength <= m_largestFrame)
        return;
    m_largestFrame = frameLength;
    vexlLog::Write(LOG_INFO, "New packet max len %u bytes, cmd %4.4s", frameLength,
                   PacketCode(packet, length).text);
}

PacketCode::PacketCode(const uint8_t* packet, int length) {
    // Unfilled bytes keep their zero, so a 2-byte packet gives a 2-character code.
    for (int i = 0; packet != nullptr && i < length && i < 4; ++i)
        text[i] = char(packet[i]);
}

namespace transport {

bool SplitAddress(const std::string& address, std::string& first, std::string& second) {
    // Only the first colon splits: "COM3:115200:x" gives "COM3" and "115200:x"; an empty part on
    // either side is still accepted.
    const size_t colon = address.find(':');
    if (colon == std::string::npos)
        return false;
    first = address.substr(0, colon);
    second = address.substr(colon + 1);
    return true;
}

int LeadingInt(const std::string& text) {
    size_t i = 0;
    // Skips spaces and the characters from '\t' through '\r'.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit so the value stays small, and the magnitude is clamped before
        // the sign: "  -12abc" gives -12, "9999999999" gives INT_MAX, "-3000000000" gives INT_MIN.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

int TimeoutMs(double seconds) {
    constexpr int kDefaultMs = 2000;
    if (std::isnan(seconds))
        return kDefaultMs;
    // Truncated toward zero, so 1.5 s gives 1500 ms while 0.0005 s gives 0 and so the 2000 ms
    // default; infinity clamps to INT_MAX.
    const double ms = std::trunc(seconds * 1000.0);
    if (ms <= 0.0)
        return kDefaultMs;
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

} // namespace transport
