// The controller's start-up steps between the log banner and its timer:
// the host's build and instance handle, whether the host has the plug-in
// enabled, the host's plug-in list, finding and connecting the board, and
// registering the device with the host.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "DebugLog.h"
#include "FieldText.h"
#include "DeviceScan.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "ModelFeatures.h"
#include "VersionReport.h"
#include "ProfilePaths.h"
#include "SafeMessage.h"
#include "StatusNames.h"
#include "vexlControl.h"

namespace {

constexpr int kFirstHandleBuild = 3264;  // hosts from this build hand out instance handles
// Below this build CheckHostBuildAndPlugins shows an error box, but the method does not stop there
// and goes on to scan the plug-ins.
constexpr int kMinimumBuild = 2872;
constexpr int kCurrentBuild = 3481;  // the host's build when this plug-in was released
// The device type passed to mcDeviceRegister in RegisterDevice.
constexpr int32_t kDeviceTypeMotion = 6203;
// Added to the firmware log line when no bundled image matches the board's type and PCB revision;
// the download version then reads 0.0.0.
constexpr const char* kNoFirmwareImage = " (no matching fw)";

}  // namespace

// Converts the UTF-8 text to a wxString and shows it through safeWxMessageBox, tied to m_mInst,
// for both literal and assembled messages.
void vexlControl::ShowBox(const std::string& text, const char* caption) {
    safeWxMessageBox box(m_mInst, wxString::FromUTF8(text.c_str()), caption);
    box.Display();
}

// The build number is the build text read as a decimal number.
void vexlControl::UseInstanceHandle() {
    // Read with the plain m_mInst because no handle is known yet; CheckHostBuildAndPlugins reads
    // the build again through m_instanceValue.
    m_hostBuildNumber = GetMachBuildNumber(m_mInst);
    // Older hosts return here, and m_instanceValue stays unchanged.
    if (m_hostBuildNumber < kFirstHandleBuild)
        return;
    MINSTANCE handle = 0;
    int sts = mcCntlGetInstanceHandle(m_mInst, "VEXL-Zentrel-USB", &handle);
    vexlLog::ReportHostStatus("vexlControl mcCntlGetInstanceHandle", sts, LOG_ERROR);
    // On failure the status has already been logged and no handle is adopted.
    if (sts != kMcOk)
        return;
    // Messages routed through the GUI thread are matched on the low byte.
    if ((handle & 0xFF) != m_mInst) {
        // Example: for mInst 2, a handle of 0x1202 (low byte 0x02) is accepted and 0x1203 is
        // refused.
        vexlLog::Write(LOG_ERROR, "HMINSTANCE 0x%08x does not name mInst %d, not used",
                       unsigned(handle), m_mInst);
        return;
    }
    // Every host call from here on passes the handle, the log's own included.
    m_instanceValue = handle;
    vexlLog::AdoptInstanceHandle(handle);
    vexlLog::Write(LOG_INFO, "Using HMINSTANCE value of 0x%08x for mInst %d", unsigned(handle),
                   m_mInst);
}

void vexlControl::CheckPluginEnabled() {
    // Only a successful query updates m_pluginEnabled; on failure the assignment is skipped and
    // the flag keeps its earlier value.
    int32_t enabled = 1;
    int sts = mcPluginGetEnabled(m_pluginId, &enabled);
    vexlLog::ReportHostStatus("vexlControl mcPluginGetEnabled", sts, LOG_ERROR);
    if (sts == kMcOk)
        m_pluginEnabled = enabled != 0;
}

void vexlControl::CheckHostBuildAndPlugins() {
    // Read through m_instanceValue, so the handle is used here if UseInstanceHandle ran first and
    // adopted one.
    m_hostBuildNumber = GetMachBuildNumber(m_instanceValue);
    // Two tiers: for example, build 2800 gets the error box, build 3000 gets the old-host notice
    // from the UI, and 3481 or later gets neither.
    if (m_hostBuildNumber < kMinimumBuild) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "ERROR:\nThis plug-in must be used with Mach4 build %d or higher.\nYou appear "
                      "to be running build %d.\nPlease either upgrade your version of Mach4, or "
                      "install\nthe appropriate plug-in version.",
                      kMinimumBuild, m_hostBuildNumber);
        ShowBox(text, kVexlInitCaption);
    } else if (m_hostBuildNumber < kCurrentBuild) {
        m_ui->ShowOldHostVersion(m_mInst, kCurrentBuild, m_hostBuildNumber);
    }
    bool simEnabled = false;
    HMCPLUG next = 0;
    // Starts from handle 0 and asks for the handle after the current one, ending at the first
    // answer that is not kMcOk.
    for (HMCPLUG current = 0; mcPluginGetNextHandle(-1, current, &next) == kMcOk; current = next) {
        McPluginInfo info{};
        int sts = mcPluginGetInfoStruct(next, &info);
        vexlLog::ReportHostStatus("isPluginEnabled mcPluginGetInfoStruct", sts, LOG_ERROR);
        // A plug-in whose info can't be read is skipped; the increment still advances current to
        // its handle, so the walk goes on past it.
        if (sts != kMcOk)
            continue;
        std::string name = FieldText(info.name);
        vexlLog::Write(LOG_INFO, "PlugIn: %s (%s), version '%s', enabled=%d", name.c_str(),
                       FieldText(info.description).c_str(),
                       FieldText(info.version).c_str(), int(info.enabled));
        // The match ignores case, so "SIM" also counts; the notice is shown once after the loop,
        // however many plug-ins match.
        if (strcasecmp(name.c_str(), "Sim") == 0 && info.enabled) {
            vexlLog::Write(LOG_INFO, "Found SIM plug-in enabled");
            simEnabled = true;
        }
    }
    if (simEnabled)
        m_ui->ShowSimPluginEnabled(m_mInst);
}

// The installation's identity, for the user to send to support.
void vexlControl::SaveVersionInfo() {
    // Combines the host's identity with m_device as it stands at the call, and writes the result
    // to the path ProfileFilePath builds for kVersionInfoFileName.
    SaveVersionReport(ProfileFilePath(m_instanceValue, kVersionInfoFileName),
                      BuildVersionReport(m_instanceValue, m_device.get()));
}

void vexlControl::FindDeviceType() {
    vexlLog::Write(LOG_SYSTEM, "Creating %s instance '%s'", "VEXL-Zentrel-USB", kVexlDeviceName);
    // The device and motion objects are created unconditionally, even with the plug-in disabled or
    // no board connected, because later steps such as OpenExtraLogs use m_device without checking
    // it.
    m_device = std::make_unique<DidazIraDevice>();
    m_motion = std::make_unique<vexlMotion>(m_instanceValue, m_mInst, *m_device,
                                            static_cast<MotionHost&>(*this), m_motionLog,
                                            m_positionLog, *m_clock);
    // -1 means no model is known yet; the saved model fills in below.
    int type = -1;
    if (m_pluginEnabled) {
        int result = ConnectDevice();
        // ConnectDevice returns -1 for no board; otherwise its device type is mapped to a model.
        if (result != -1)
            type = ModelOfDeviceType(result);
    } else {
        vexlLog::Write(LOG_WARNING, "Plug-in is disabled, limiting functionality");
    }
    // Example: with the plug-in disabled or the connect failed, type stays -1, so the model from
    // the saved settings is used by LoadSettings and RegisterPins.
    if (type == -1)
        type = vexlSettings::ReadLastDevice(m_instanceValue);
    m_lastDeviceType = type;
}

void vexlControl::CheckFeatureTable() {
    // A positive count from the feature-table check only raises a box; start-up is not stopped.
    if (CheckModelFeatureTable() > 0)
        ShowBox("INTERNAL ERROR: DeviceFeature mismatch", kVexlInitCaption);
}

void vexlControl::LoadSettings() {
    // Keyed on m_lastDeviceType and m_pcbRev, so it depends on FindDeviceType and, for the
    // revision, on IdentifyConnectedDevice having run.
    m_settings.Load(m_instanceValue, m_lastDeviceType, m_pcbRev);
    // m_motion exists only once FindDeviceType has run.
    if (m_motion)
        m_motion->SetBufferLengths(m_settings.jogBufferLen, m_settings.gCodeBufferLen);
    // Any one of the three input-logging options brings up the warning; the options themselves are
    // left as they are.
    if (m_settings.enableIndexToLog || m_settings.enableTimingToLog ||
        m_settings.enableEncoderInputsToLog) {
        ShowBox("WARNING:\nThe debug feature 'Enable INDEX messages in debug log',\n'Enable "
                "TIMING messages in debug log' or 'Enable ENCODER messagesin debug log' is "
                "enabled.\n\nEnabling and of this input signal information to the debug "
                "log\nMAY cause Mach4 and/or the plug-in to crash or stop responding.\n\nEnable "
                "these feature ONLY under the direction of VEXL support.\n\nTo disable this "
                "feature, go to the Mach4 'Configure' menu and select\n'Plugins...'.  Then click "
                "on the 'Configure' button for the 'VEXL-Zentrel'.\nIn the configuration dialog, "
                "click on the 'Debug' tab and then un-check all\n'the chcek boxes in the 'Message "
                "Logging Options' section.\nOr you can simply click on the 'Restore Default "
                "Settings' button.",
                "VEXL-Zentrel-USB PlugIn Config");
    }
}

// The extra logs the settings ask for, in the order motion, position, I/O, packet.
void vexlControl::OpenExtraLogs() {
    // Each log opens only when its option is set, and its header is written only if the open
    // succeeded; a failed open is not reported here.
    if (m_settings.enableMotionDebugLog &&
        m_motionLog.Open(ProfileFilePath(m_instanceValue, "VEXLMotionDebug.log"))) {
        m_motionLog.Printf("Seq\tMoveID\texID\texType\tGCLine\tdX(calc)\tabsX(calc)\tabsX(mach)\tvelX"
                           "\tdY(calc)\tabsY(calc)\tabsY(mach)\tvelY\tdZ(calc)\tabsZ(calc)\tabsZ("
                           "mach)\tvelZ\tdA(calc)\tabsA(calc)\tabsA(mach)\tvelA\tcnt\n");
    }
    if (m_settings.enablePositionDebugLog &&
        m_positionLog.Open(ProfileFilePath(m_instanceValue, "VEXLPositionDebug.log")))
        m_positionLog.Printf("Seq\tGCLine\tX\tY\tZ\tA\n");
    if (m_settings.enableIODebugLog && m_ioLog.Open(ProfileFilePath(m_instanceValue, "VEXLIODebug.log")))
        m_ioLog.Printf("--- Time ---  ----------- Inputs -------------  ----------- Outputs  "
                       "-----------\n");
    if (m_settings.enablePacketDebugLog &&
        m_packetLog.Open(ProfileFilePath(m_instanceValue, "VEXLPacketDebug.log"))) {
        // The device gets the packet log only after the file opened; logging is switched on here
        // only with logPacketsWhileDisabled, otherwise the log is attached but not enabled.
        m_device->SetPacketLog(&m_packetLog);
        if (m_settings.logPacketsWhileDisabled) {
            vexlLog::Write(LOG_INFO, "pgd::EnablePacketLogging %s (file is %sopen)", "ENABLED",
                           m_packetLog.IsOpen() ? "" : "NOT ");
            m_device->EnablePacketLogging(true);
        }
    }
}

// Saved for the model the settings were loaded for: a start without a usable
// board (or with the plug-in disabled) loaded them for "LastDevice", and must
// write that model's names back, not the unknown model's.
void vexlControl::SaveSettings() {
    // identified is false when there is no device object or the device reports an unknown type.
    const bool identified = m_device && IsKnownDeviceType(m_device->GetDeviceType());
    // The current debug choices are copied into the settings just before they are written.
    m_settings.debugLevel = m_debugLevel;
    m_settings.debugDevice = m_debugDevice;
    m_settings.Save(m_instanceValue, m_lastDeviceType, identified);
}

int vexlControl::ConnectDevice() {
    // Re-read from the stored settings on every connect, overwriting m_settings.deviceAddress.
    m_settings.deviceAddress = vexlSettings::ReadDeviceAddress(m_instanceValue);
    m_startAddress = ParseDeviceAddress(m_settings.deviceAddress);
    // An address that can't be parsed is refused and treated as no board, with no scan attempted.
    if (m_startAddress.kind == DeviceAddress::Kind::Invalid) {
        RefuseDeviceAddress(m_startAddress);
        return -1;
    }
    // A fixed address connects directly; any other address falls back to the auto-scan.
    const int status =
        m_startAddress.Fixed() ? ConnectFixedAddress(m_startAddress) : ScanAndConnect();
    // A non-zero status from either path maps to -1, the same value FindDeviceType treats as no
    // board.
    if (status != 0)
        return -1;
    LogBoardAddress();
    // Returns the connected board's type even when it is not an application type; FindDeviceType
    // maps it to a model.
    return IdentifyConnectedDevice();
}

int vexlControl::ScanAndConnect() {
    vexlLog::Write(LOG_INFO, "Ignoring DevAdd from INI, forcing to '%s'", "COM");
    vexlLog::Write(LOG_INFO, "Scanning for device ports");
    DeviceScanResult scan;
    int found = AutoScan(scan);
    // Keeps this status unless connect actually runs, so both scan failures reach the connect
    // check below with it.
    int status = proto::DEV_NO_DEVICE;
    if (found == 0) {
        vexlLog::Write(LOG_ERROR, "Auto-scan found no matching ports for '%s'", "COM");
        ShowBox("ERROR: Port auto-scan did not find a valid  VEXL-Zentrel-USB device.",
                kVexlInitCaption);
    } else {
        vexlLog::Write(LOG_INFO, "AUTOSCAN found %d devices:\n%s", found,
                       GetScanSummary(scan).c_str());
        // Only one board is served, namely the port FindPortBySerial returns.
        if (found > 1)
            vexlLog::Write(LOG_WARNING, "No support for multiple devices, using the first");
        std::string port = FindPortBySerial(scan, "");
        if (port.empty()) {
            vexlLog::Write(LOG_ERROR, "Auto-scan found devices but FindPort() returned no match");
            ShowBox("ERROR: Port auto-scan did not find a supported VEXL-Zentrel-USB device.",
                    kVexlInitCaption);
        } else {
            status = m_device->connect(port);
        }
    }
    // Any failed scan or connect also gets this box, which names the status through
    // DeviceStatusName.
    if (status != 0) {
        std::string name = DeviceStatusName(status);
        vexlLog::Write(LOG_ERROR, "Could not connect to %s, error %d (%s)", kVexlDeviceName,
                       status, name.c_str());
        ShowBox(std::string("ERROR: Could not connect to the ") + kVexlDeviceName + " device.\n" +
                    "Please plug in or check the USB cable and re-start Mach4.\n" + "\n" +
                    "Error message: " + name + "\n",
                kVexlInitCaption);
    }
    return status;
}

int vexlControl::IdentifyConnectedDevice() {
    int type = m_device->GetDeviceType();
    // The unknown marker becomes -1 before the type is named and classified.
    if (type == kUnknownDeviceType)
        type = -1;
    std::string typeName = GetDeviceTypeName(type);
    // The PCB revision is kept even for boot loader or foreign boards, and LoadSettings later
    // reads it.
    m_pcbRev = m_device->GetPcbRev();
    // Boards that are not running the application return their type with no firmware check; only a
    // boot loader sets m_bootLoaderRunning.
    if (!IsApplicationType(type)) {
        if (IsBootLoaderType(type)) {
            m_bootLoaderRunning = true;
            vexlLog::Write(LOG_ERROR, "%s is running on %s", typeName.c_str(), kVexlDeviceName);
            ShowBox("ERROR: VEXL-Zentrel-USB Boot Loader is running, firmware is possibly "
                    "corrupt.\nPlease see the device's User's Manual for more information.",
                    kVexlInitCaption);
        } else {
            vexlLog::Write(LOG_ERROR, "Device other than %s (instance %s) found, DevType=%d (%s)",
                           "VEXL-Zentrel-USB", kVexlDeviceName, type, typeName.c_str());
            ShowBox("ERROR: Unknown device found, not a VEXL-Zentrel-USB\nPlease contact VEXL "
                    "tech support for help.",
                    kVexlInitCaption);
        }
        return type;
    }
    int fw[3];
    m_device->GetFirmwareVersion(fw);
    // The image bundled for this type and revision; when none matches, the download version
    // compares as 0.0.0.
    const FirmwareImage* image = m_device->FindFirmwareImage(type, m_pcbRev);
    const int download[3] = {image ? int(image->major) : 0, image ? int(image->minor) : 0,
                             image ? int(image->build) : 0};
    vexlLog::Write(LOG_INFO, "Found %s device at '%s:%s'", typeName.c_str(), kVexlDeviceName,
                   "COM");
    vexlLog::Write(LOG_INFO, "Device firmware ver %d.%d.%d, download ver %d.%d.%d%s", fw[0], fw[1],
                   fw[2], download[0], download[1], download[2], image ? "" : kNoFirmwareImage);
    // Any differing part forces the update: for example, board 2.1.7 against image 2.1.8, or, with
    // no image, any board not reporting 0.0.0.
    if (fw[0] != download[0] || fw[1] != download[1] || fw[2] != download[2]) {
        vexlLog::Write(LOG_INFO, "Firmware version mismatch, forcing firmware download");
        // Start-up continues after this: the pending flag and the update dialog are set, and the
        // type is still returned.
        m_firmwareUpdatePending = true;
        m_ui->ShowFirmwareUpdate(m_instanceValue, m_device.get());
    }
    return type;
}

void vexlControl::RegisterDevice() {
    // RegisterPins and RegisterRegisters both use the handle written to m_deviceHandle; a failed
    // registration is only logged.
    int sts = mcDeviceRegister(m_instanceValue, m_pluginId, kVexlDeviceName, "VEXL-Zentrel-USB",
                               kDeviceTypeMotion, &m_deviceHandle);
    vexlLog::ReportHostStatus("mcDeviceRegister", sts, LOG_ERROR);
}

void vexlControl::RegisterPins() {
    m_pins.SetHost(m_instanceValue, m_mInst);
    m_pins.SetDevice(m_deviceHandle, m_device.get());
    // Uses m_lastDeviceType, which is the saved model when no board was identified.
    m_pins.RegisterForModel(m_lastDeviceType, m_pcbRev, m_settings);
}

// The encoder's two registers, the host's feed-hold register and the cycle time.
void vexlControl::RegisterRegisters() {
    int sts = mcRegRegister(m_deviceHandle, "Encoder&MPG", "Encoder and MPG register", 64,
                        &m_regEncoderMpg);
    vexlLog::ReportHostStatus("mcRegRegister(Encoder&MPG)", sts, LOG_ERROR);
    // Each register is zeroed only if its registration succeeded.
    if (sts == kMcOk)
        mcRegSetValueLong(m_regEncoderMpg, 0);
    sts = mcRegRegister(m_deviceHandle, "EncoderDRO", "Encoder copy for DRO", 0, &m_regEncoderDro);
    vexlLog::ReportHostStatus("mcRegRegister(EncoderDRO)", sts, LOG_ERROR);
    if (sts == kMcOk)
        mcRegSetValueLong(m_regEncoderDro, 0);
    // This register is looked up rather than registered, because the host owns it.
    sts = mcRegGetHandle(m_instanceValue, "core/inst/CmdFeedHold", &m_regFeedHold);
    vexlLog::ReportHostStatus("mcRegGetHandle(CmdFeedHold)", sts, LOG_ERROR);
    sts = mcMotionSetCycleTime(m_instanceValue, 0.001);
    vexlLog::ReportHostStatus("mcMotionSetCycleTime", sts, LOG_ERROR);
}
