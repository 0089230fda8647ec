/*
 * Scans COM3..COM99 for boards: each port the registry maps to a USB CDC path is opened with a
 * temporary device object, its type and serial number are read, and the port is closed again.
 * AutoScan counts every board found but keeps only the first whose serial matches wantedSerial
 * (any serial when that is empty), skips skipPort, and checks the stop callback before each port.
 */
#include "DeviceScan.h"

#include "ComNameRegistry.h"
#include "DebugLog.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"

namespace {

constexpr int kFirstPort = 3;  // COM1 and COM2 are never scanned
constexpr int kLastPort = 99;

// Connects a temporary device object to the port; the board's type, or -1.
int ProbePort(const std::string& port, std::string& serial) {
    DidazIraDevice device;
    if (device.connect(port) != 0)
        return -1;
    int type = device.GetDeviceType();
    // A board of unknown type counts as no board and is not counted.
    if (type == kUnknownDeviceType)
        type = -1;
    serial = device.GetSerialNumber();
    vexlLog::Write(LOG_INFO, "Found device type %d (%s) s/n '%s' at %s\n", type,
                   GetDeviceTypeName(type).c_str(), serial.c_str(), port.c_str());
    device.Disconnect();
    return type;
}

}  // namespace

int AutoScan(DeviceScanResult& result, const std::function<bool()>& stop) {
    result.count = 0;
    result.port.clear();
    result.deviceType = -1;
    // These values remain when no wanted board is found.
    result.serial = "NoSerialNumber";
    platform::ComNameRegistry registry;
    for (int i = kFirstPort; i <= kLastPort && !(stop && stop()); ++i) {
        std::string port = "COM" + std::to_string(i);
        if (port == result.skipPort) {
            vexlLog::Write(LOG_INFO, "AutoScan ignoring port '%s'\n", port.c_str());
            continue;
        }
        std::string path = registry.QueryDevice(port);
        if (path.empty())
            continue;
        if (!platform::ComNameRegistry::IsUsbCdc(path)) {
            vexlLog::Write(LOG_DEBUG, "QueryDosDevice() found '%s', path '%s' *IGNORED*",
                           port.c_str(), path.c_str());
            continue;
        }
        vexlLog::Write(LOG_DEBUG, "QueryDosDevice() found '%s', path '%s'", port.c_str(),
                       path.c_str());
        std::string serial;
        int type = ProbePort(port, serial);
        if (type == -1)
            continue;
        ++result.count;
        // Later matches are still counted but never replace the first one kept.
        const bool wanted = result.wantedSerial.empty() || serial == result.wantedSerial;
        if (wanted && result.port.empty()) {
            result.port = port;
            result.deviceType = type;
            result.serial = serial;
        }
    }
    return result.count;
}

std::string GetScanSummary(const DeviceScanResult& result) {
    std::string summary;
    if (result.deviceType != -1) {
        summary = result.port + ": " + GetDeviceTypeName(result.deviceType) + " with S/N '" +
                  result.serial + "'\n";
    }
    // The summary describes only the board that was kept, not every board counted.
    return summary.empty() ? "No Devices Found\n" : summary;
}

std::string FindPortBySerial(const DeviceScanResult& result, const std::string& serial) {
    // An empty serial, or one equal to the kept serial, returns the kept port, which is itself
    // empty when nothing was kept.
    if (serial.empty() || serial == result.serial)
        return result.port;
    return {};
}
