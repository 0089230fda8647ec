// The installation's identity as one set of texts: host build and screen
// set, the board (model, PCB revision, port, serial number, boot loader and
// firmware) and this plug-in's version. Shown on the "Device Info" pages and
// written to "VEXLVersionInfo.txt" at every controller start.
#pragma once

#include <ctime>
#include <string>

#include "HostApi.h"

class DidazIraDevice;

constexpr const char* kVersionInfoFileName = "VEXLVersionInfo.txt";

struct VersionReport {
    std::string machBuild = "UNKNOWN";
    std::string screenSet = "UNKNOWN";
    std::string device = "UNKNOWN";
    std::string serialNumber = "UNKNOWN";
    std::string pluginVersion = "UNKNOWN";
    std::string bootloaderVersion = "UNKNOWN";
    std::string firmwareVersion = "UNKNOWN";
};

// What the report reads from a device object; the defaults are those of a
// device object that never identified a board.
struct VersionReportDevice {
    int type = 255; // the board's type byte, 255 unknown
    int pcbRev = -1;
    std::string port = "NoDevice";
    bool fixedAddress = false; // the port is the profile's, not the scan's
    std::string serialNumber;
    int bootloader[3] = {0, 0, 0};
    int firmware[3] = {0, 0, 0};
};

// The host's build text, at most 49 characters.
std::string GetMachBuildString(MINSTANCE inst);
// The build text read as a decimal number; trailing characters are logged
// and the number read so far is returned.
int GetMachBuildNumber(MINSTANCE inst);

// A snapshot of the device object's identity; null gives the defaults.
VersionReportDevice ReadVersionReportDevice(DidazIraDevice* device);
// The report from texts and values already read.
VersionReport ComposeVersionReport(const std::string& machBuild, const std::string& screenSet,
                                   const VersionReportDevice& device);
// Asks the host and the device (which may be null: no device).
VersionReport BuildVersionReport(MINSTANCE inst, DidazIraDevice* device);

// Line 1 of the file: the time as asctime() shows it, without the line feed,
// or "**Date Not Available**".
std::string VersionReportDate(const std::tm* local);
// The whole file's text under a given first line.
std::string FormatVersionReport(const VersionReport& report, const std::string& dateLine);
// Writes the file anew, dated now. False when it could not be written; the
// caller need not care, a missing report stops nothing.
bool SaveVersionReport(const std::string& path, const VersionReport& report);
