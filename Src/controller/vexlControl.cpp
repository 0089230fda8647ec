// Start-up and shut-down of a controller.
#include "vexlControl.h"

#include "BoxAutomation.h"
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "ModelFeatures.h"
#include "NameTables.h"
#include "PackageLogs.h"
#include "VersionReport.h"
#include "VexlVersion.h"
#include "vexlTimer.h"

vexlControl::vexlControl(HMCPLUG pluginId, MINSTANCE mInst, std::unique_ptr<vexlUserInterface> ui,
                         const vexlClock* clock)
    : m_pluginId(pluginId), m_mInst(mInst), m_clock(clock != nullptr ? clock : &SystemClock()),
      m_instanceValue(mInst),
      m_ui(ui ? std::move(ui) : std::make_unique<vexlUserInterface>()) {
    OpenDebugLog();
    WriteBanner();
    UseInstanceHandle();
    BoxAutomation::AnnounceOnce(m_instanceValue);
    CheckFeatureTable();
    CheckPluginEnabled();
    if (m_pluginEnabled)
        CheckHostBuildAndPlugins();
    FindDeviceType();
    LoadSettings();
    RegisterDevice();
    RegisterPins();
    RegisterRegisters();
    CreateMachineCycles();
    OpenExtraLogs();
    PrepareStatusWindows();
    SaveVersionInfo();
    StartIncidentReports();
    // Last: no tick runs before the controller is complete.
    if (m_pluginEnabled)
        StartPollingTimer();
}

vexlControl::~vexlControl() {
    vexlLog::Write(LOG_DEBUG, "vexlControl destructor");
    // The update and diagnostics windows hold the device: they go first.
    m_ui->CloseDeviceWindows();
    StopMotionDevice();
    // Waits for a tick in progress; no tick runs after this.
    m_timer.reset();
    // Reports still waiting are written while the device is there.
    m_incidents.reset();
    SaveSettings();
    if (m_motion)
        m_motion->WriteClosingCounts();
    else if (m_motionLog.IsOpen())
        m_motionLog.Printf("Oops, DidazIraDevice closed, no packet cnt available\n");
    for (vexlExtraLog* log : {&m_motionLog, &m_positionLog, &m_ioLog, &m_packetLog})
        log->Close();
    // Destroying the device object closes the link.
    m_encoder.reset();
    m_spindle.reset();
    m_probing.reset();
    m_homing.reset();
    m_motion.reset();
    m_device.reset();
    // The next controller to start opens the log again with its settings.
    vexlLog::Close();
    m_ui.reset();
}

// The first controller opens the log from its profile; later ones take over
// the log as it is.
void vexlControl::OpenDebugLog() {
    if (vexlLog::IsOpen()) {
        m_debugLevel = vexlLog::Level();
        m_debugDevice = vexlLog::Device();
        return;
    }
    int32_t level = 0;
    int32_t device = 0;
    int levelSts = mcProfileGetInt(m_mInst, kVexlSection, "Debug", &level, 0);
    int deviceSts = mcProfileGetInt(m_mInst, kVexlSection, "DebugDevice", &device, 0);
    if (levelSts != kMcOk)
        level = 0;
    if (deviceSts != kMcOk)
        device = 0;
    m_debugLevel = level;
    m_debugDevice = device;
    vexlLog::Open(level, device, m_mInst);
    vexlLog::ReportHostStatus("Could not retrieve debug level from INI, ", levelSts, LOG_SYSTEM);
    vexlLog::ReportHostStatus("Could not retrieve debug device from INI, ", deviceSts, LOG_SYSTEM);
}

void vexlControl::WriteBanner() {
    char build[50] = {};
    if (mcCntlGetBuild(m_mInst, build, 49) != kMcOk)
        build[0] = '\0';
    build[sizeof build - 1] = '\0';  // the host's copy may lack its terminator
    m_hostBuild = build;
    vexlLog::Write(LOG_SYSTEM, "VEXL-Zentrel-USB Mach4 PlugIn, Version %s", kVexlVersion);
    vexlLog::Write(LOG_SYSTEM, "Mach4 Version '%s'", build);
}

void vexlControl::HandlePackage(int32_t starting) {
    auto logs = {&m_motionLog, &m_positionLog, &m_ioLog, &m_packetLog};
    if (starting != 0)
        CloseLogsForPackage(m_debugLevel, m_debugDevice, m_instanceValue, logs);
    else
        ReopenLogsAfterPackage(m_debugLevel, m_debugDevice, m_instanceValue, logs);
}

// The refresh the tick asks for at most every 100 ms.
void vexlControl::UpdateStatusWindows() {
    m_ui->RefreshStatusWindows(m_device ? m_device->GetDeviceType() : kUnknownDeviceType);
}

// The lamps show the model's terminals, and are dark unless a board running
// its firmware answered: a model taken from "LastDevice" has no live inputs.
void vexlControl::PrepareStatusWindows() {
    const int type = m_lastDeviceType;
    const bool usableBoard = m_device && IsApplicationType(m_device->GetDeviceType());
    m_ui->PrepareStatusWindows(type, m_pcbRev, m_settings.expandedInputsMode != 0,
                               HasEncoderFeature(type, m_pcbRev), !usableBoard);
}

void vexlControl::RunDiagDialog() {
    vexlLog::Write(LOG_INFO, "Plugin Diagnostics dialog");
    const VersionReport report = BuildVersionReport(m_instanceValue, m_device.get());
    m_ui->SetDiagnosticsTools([this] { return LinkHealthText(); },
                              [this] { return SaveIncidentReportNow(); });
    m_ui->ShowDiagnostics(report, m_lastDeviceType, m_pluginEnabled);
}
