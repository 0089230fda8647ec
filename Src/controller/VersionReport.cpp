/*
 * Gathers the host build, screen set and board identity into one VersionReport, then formats it
 * and writes it as a dated text file. BuildVersionReport splits the work: ReadVersionReportDevice
 * copies values from the device object, and ComposeVersionReport turns them into printable texts
 * without calling the host or the device. SaveVersionReport dates the text through
 * VersionReportDate and FormatVersionReport and writes it with a single fwrite.
 */
#include "VersionReport.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "DebugLog.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "FieldText.h"
#include "VexlVersion.h"

namespace {

// These texts are shown where a value could not be read.
constexpr const char* kNoDevice = "Unavailable, no device found";
constexpr const char* kScreenSetMissing = "*not found in INI file*";
constexpr const char* kDateNotAvailable = "**Date Not Available**";

std::string VersionText(const int (&version)[3], const char* whenZero) {
    std::string text = std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
                       std::to_string(version[2]);
    // The marker is added only when all three parts are zero: {0,0,0} gives "0.0.0" plus the
    // marker, while {0,0,1} gives "0.0.1".
    if (version[0] == 0 && version[1] == 0 && version[2] == 0)
        text += whenZero;
    return text;
}

std::string ScreenSetName(MINSTANCE inst) {
    char buf[100] = {};
    mcProfileGetString(inst, "Preferences", "Screen", buf, sizeof buf, kScreenSetMissing);
    // The last byte is forced to a terminator in case the host's copy fills the whole buffer.
    buf[sizeof buf - 1] = '\0';
    return buf;
}

} // namespace

std::string GetMachBuildString(MINSTANCE inst) {
    char buf[50] = {};
    // Only 49 of the 50 bytes are offered, and the last byte is terminated, so the text holds at
    // most 49 characters.
    mcCntlGetBuild(inst, buf, 49);
    buf[49] = '\0';
    return buf;
}

int GetMachBuildNumber(MINSTANCE inst) {
    const std::string text = GetMachBuildString(inst);
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first non-digit, so "4612abc" is logged and still returns 4612; an empty
    // text returns 0, and nothing is logged because end points at the terminator.
    if (end != nullptr && *end != '\0')
        vexlLog::Write(LOG_ERROR, "GetMachBuildNumber() found non-numeric build # '%s'",
                       text.c_str());
    // A build beyond int's range is nonsense; keep it out of the int instead
    // of letting it wrap into an old (or negative) build.
    if (number > INT_MAX)
        number = INT_MAX;
    if (number < INT_MIN)
        number = INT_MIN;
    return int(number);
}

VersionReportDevice ReadVersionReportDevice(DidazIraDevice* device) {
    VersionReportDevice values;
    // For a null device the defaults are returned as they are.
    if (device == nullptr)
        return values;
    values.type = device->GetDeviceType();
    values.pcbRev = device->GetPcbRev();
    values.port = device->Address();
    values.fixedAddress = device->FixedAddress();
    values.serialNumber = device->GetSerialNumber();
    device->GetBootLoaderVersion(values.bootloader);
    device->GetFirmwareVersion(values.firmware);
    return values;
}

VersionReport ComposeVersionReport(const std::string& machBuild, const std::string& screenSet,
                                   const VersionReportDevice& device) {
    VersionReport report;
    report.machBuild = PrintableText(machBuild);
    // An empty screen-set text leaves the field at "UNKNOWN".
    if (!screenSet.empty())
        report.screenSet = PrintableText(screenSet);
    // The device line is built for every type, so a null device still shows its port "NoDevice".
    report.device = GetDeviceTypeName(device.type) + " [" + GetPcbRevName(device.pcbRev) +
                    " PCB] on " + PrintableText(device.port);
    if (device.fixedAddress)
        report.device += " (fixed address)";
    report.pluginVersion = kVexlVersion;
    // The serial number and both versions are shown only for a known board type; otherwise all
    // three get kNoDevice, even when values were read.
    if (IsKnownDeviceType(device.type)) {
        report.serialNumber = PrintableText(device.serialNumber);
        report.bootloaderVersion = VersionText(device.bootloader, " (no valid bootloader)");
        report.firmwareVersion = VersionText(device.firmware, " (no valid application firmware)");
    } else {
        report.serialNumber = kNoDevice;
        report.bootloaderVersion = kNoDevice;
        report.firmwareVersion = kNoDevice;
    }
    return report;
}

VersionReport BuildVersionReport(MINSTANCE inst, DidazIraDevice* device) {
    return ComposeVersionReport(GetMachBuildString(inst), ScreenSetName(inst),
                                ReadVersionReportDevice(device));
}

// asctime()'s layout, written out here so that a broken time gives the
// fallback text instead of a library's undefined behaviour.
std::string VersionReportDate(const std::tm* local) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Each field that is used as an index or printed is range-checked first; tm_sec allows 60 for
    // a leap second, and the year limit of 9999 keeps the text well inside the 32-byte buffer.
    if (local == nullptr || local->tm_wday < 0 || local->tm_wday > 6 || local->tm_mon < 0 ||
        local->tm_mon > 11 || local->tm_mday < 1 || local->tm_mday > 31 || local->tm_hour < 0 ||
        local->tm_hour > 23 || local->tm_min < 0 || local->tm_min > 59 || local->tm_sec < 0 ||
        local->tm_sec > 60 || local->tm_year < -1900 || local->tm_year > 9999 - 1900)
        return kDateNotAvailable;
    char text[32];
    // The day of the month is padded with a space and the time fields with zeros, so day 9 prints
    // as " 9", as asctime prints it.
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[local->tm_wday],
                  kMonths[local->tm_mon], local->tm_mday, local->tm_hour, local->tm_min,
                  local->tm_sec, local->tm_year + 1900);
    return text;
}

std::string FormatVersionReport(const VersionReport& report, const std::string& dateLine) {
    // The date line comes first, each field follows on its own line, and the text ends with a
    // blank line and the end marker.
    return dateLine + "\nMach4 Version: " + report.machBuild + "\nScreen Set: " + report.screenSet +
           "\nDevice: " + report.device + "\nSerial Number: " + report.serialNumber +
           "\nPlug-in Version: " + report.pluginVersion +
           "\nBootloader Version: " + report.bootloaderVersion +
           "\nFirmware Version: " + report.firmwareVersion + "\n\n---  End  ---\n";
}

bool SaveVersionReport(const std::string& path, const VersionReport& report) {
    vexlLog::Write(LOG_INFO, "Saving version info to '%s'", path.c_str());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // When time() or localtime_r fails, haveTime is false and the file is still written under the
    // fallback date line.
    const bool haveTime = now != std::time_t(-1) && localtime_r(&now, &local) != nullptr;
    const std::string text =
        FormatVersionReport(report, VersionReportDate(haveTime ? &local : nullptr));
    // Binary mode: the lines end in a line feed on every platform.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // A short write is only recorded here, so the file is still closed.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose runs before the result is judged, so the handle is released on every path; a failed
    // close also makes the result false.
    return std::fclose(file) == 0 && written;
}
