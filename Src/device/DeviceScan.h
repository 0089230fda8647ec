// Finding boards among the serial ports: every USB CDC port from COM3 to
// COM99 is probed with a short-lived device object.
#pragma once

#include <functional>
#include <string>

struct DeviceScanResult {
    int count = 0;
    std::string skipPort;  // never opened
    // When set, only a board with this serial number is kept: a board
    // looked for again after it left its port.
    std::string wantedSerial;
    // The first board found (with the wanted serial number, if one is set).
    std::string port;
    int deviceType = -1;
    std::string serial = "NoSerialNumber";
};

// Scans and returns the number of boards found; only the first is kept.
// The scan ends early, between two ports, once stop() says so.
int AutoScan(DeviceScanResult& result, const std::function<bool()>& stop = {});
std::string GetScanSummary(const DeviceScanResult& result);
// The found port when the serial number is empty or matches, else "".
std::string FindPortBySerial(const DeviceScanResult& result, const std::string& serial);
