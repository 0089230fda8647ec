// Finding boards among the serial ports: every USB CDC port from COM3 to
// COM99 is probed with a short-lived device object.
#pragma once

#include <string>

struct DeviceScanResult {
    int count = 0;
    std::string skipPort;  // never opened
    // The first board found.
    std::string port;
    int deviceType = -1;
    std::string serial = "NoSerialNumber";
};

// Scans and returns the number of boards found; only the first is kept.
int AutoScan(DeviceScanResult& result);
std::string GetScanSummary(const DeviceScanResult& result);
// The found port when the serial number is empty or matches, else "".
std::string FindPortBySerial(const DeviceScanResult& result, const std::string& serial);
