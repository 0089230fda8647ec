// The controller of one host instance. It is built and destroyed on the GUI
// thread; its message handlers run on the host's threads.
#pragma once

#include <cstdint>
#include <string>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "BoardRestartCheck.h"
#include "ChargePumpPlan.h"
#include "IncidentReports.h"
#include "RoundTrips.h"
#include "StatusRecorder.h"
#include "CommTimeouts.h"
#include "ConfigDialogData.h"
#include "ConfigurationSchedule.h"
#include "DeviceAddress.h"
#include "ExtraLog.h"
#include "OutputSummary.h"
#include "HostApi.h"
#include "nfThread.h"
#include "PollStats.h"
#include "Settings.h"
#include "TickTiming.h"
#include "vexlClock.h"
#include "vexlHandshake.h"
#include "vexlPinIO.h"
#include "vexlUserInterface.h"
#include "vexAxisInfo.h"
#include "vexlMotion.h"
#include "EncoderControl.h"
#include "SpindleControl.h"
#include "vexlHoming.h"
#include "vexlProbing.h"

class DidazIraDevice;
class vexlTimer;

constexpr const char* kVexlSection = vexlSettings::kSection;
constexpr const char* kVexlDeviceName = "ZentrelUSB";
constexpr const char* kVexlInitCaption = "VEXL-Zentrel-USB PlugIn Init";
constexpr int kPollIntervalMs = 15;

class vexlControl : private MotionHost {
public:
    // Runs the instance's start-up; never fails as a whole. The windows are
    // the frame's to give (none: nothing is shown); the clock is the system's
    // unless a test gives one.
    vexlControl(HMCPLUG pluginId, MINSTANCE mInst, std::unique_ptr<vexlUserInterface> ui = nullptr,
                const vexlClock* clock = nullptr);
    ~vexlControl();
    vexlControl(const vexlControl&) = delete;
    vexlControl& operator=(const vexlControl&) = delete;

    // Host messages, on the host's calling thread.
    int32_t ProcessMsg(int32_t msg, int32_t p1, int32_t p2);
    int32_t ProcessAsyncMsg(int32_t msg, int32_t p1, int32_t p2);

    // GUI thread: the motion-device handshake, the status windows' refresh
    // and the plug-in's dialogs.
    void StartMotionDevice();
    void StopMotionDevice();
    void UpdateStatusWindows();
    void RunConfigDialog();
    // The configuration dialog is open, or its choices are being applied:
    // the controller must not go before it returns.
    bool ConfigDialogRunning() const { return m_configDialogOpen; }
    void RunDiagDialog();

    MINSTANCE Instance() const { return m_mInst; }
    // The value passed to host calls: the instance handle where the host has one.
    MINSTANCE InstanceValue() const { return m_instanceValue; }
    bool PluginEnabled() const { return m_pluginEnabled; }
    int LastDeviceType() const { return m_lastDeviceType; }
    int HostBuildNumber() const { return m_hostBuildNumber; }
    bool FirmwareUpdatePending() const { return m_firmwareUpdatePending; }
    DidazIraDevice* Device() const { return m_device.get(); }
    const vexlSettings& Settings() const { return m_settings; }
    bool PollingTimerRunning() const;
    bool HostEnabled() const { return m_hostEnabled; }
    // Turns the host machine off and logs why; the host's status.
    int DisableHost(const std::string& reason);
    // The polling tick (timer thread); `missed` ticks fell due while the last ran.
    void PluginMainLoop(uint64_t missed);
    const vexlStdDev& AllPollStats() const { return m_allPoll; }
    uint32_t ReenterCount() const { return m_reenterCount; }
    const TickTiming& TickWorkTimes() const { return m_tickWork; }
    HMCPLUG PluginId() const { return m_pluginId; }
    int DebugLevel() const { return m_debugLevel; }
    int DebugDevice() const { return m_debugDevice; }
    const std::string& HostBuild() const { return m_hostBuild; }
    vexlUserInterface& Windows() const { return *m_ui; }
    vexlPinIO& Pins() { return m_pins; }
    bool ConfigError() const { return m_configError; }
    bool MotionDeviceActive() const { return m_motionDeviceActive; }
    // Motion of this controller's board; null without a device object.
    vexlMotion* Motion() const { return m_motion.get(); }
    // The board's configuration rebuilt from a copy of the settings and
    // sent; the configuration-error flag. Values the scan had to reset are
    // left reset in the copy.
    bool ScanDeviceConfig(vexlSettings& settings);
    // The synchronous outputs of a planner queue appended to the motion data.
    bool ProcessSyncOutputs(int32_t queue) override;
    // The machine's cycles; null only while the controller is built.
    vexlHoming* Homing() const { return m_homing.get(); }
    vexlProbing* Probing() const { return m_probing.get(); }
    bool HomingActive() const { return m_homing && m_homing->Active(); }
    // Incident reports and link health (vexlControlIncidents.cpp). Any
    // thread; false when the report was not taken (off, or the cause wrote
    // one less than a minute ago).
    bool ReportIncident(IncidentCause cause, const std::string& reason);
    // The user's report, written at once; its path, empty when none was.
    std::string SaveIncidentReportNow();
    // The link's health for the diagnostics window.
    std::string LinkHealthText();

private:
    void StartIncidentReports();
    void CheckBoardRestart(const StatusSnapshot& status);
    void WatchStatusForIncidents(const StatusSnapshot& status);
    void WatchMotionForIncidents();
    void ReportMachineFault(const std::string& reason);
    void ReportLinkHealth();
    void OpenDebugLog();
    void WriteBanner();
    void HandlePackage(int32_t starting);
    // Start-up steps, in their order.
    void UseInstanceHandle();
    void CheckPluginEnabled();
    void CheckHostBuildAndPlugins();
    void FindDeviceType();
    int ConnectDevice();
    int IdentifyConnectedDevice();
    // The board's address from the profile (vexlControlAddress.cpp): the
    // scan, a fixed address, or a refused text.
    int ScanAndConnect();
    int ConnectFixedAddress(const DeviceAddress& address);
    void RefuseDeviceAddress(const DeviceAddress& address);
    void LogBoardAddress();
    std::string AddressInUseText();
    void ApplyAddressChoice(const std::string& chosen, vexlSettings& next);
    // Status lines about where the board is, once the link is synchronised.
    void ReportBoardAddress(int commState);
    void RegisterDevice();
    void RegisterPins();
    void RegisterRegisters();
    void CreateMachineCycles();
    void CheckFeatureTable();
    void LoadSettings();
    void OpenExtraLogs();
    void PrepareStatusWindows();
    void SaveVersionInfo();
    void SaveSettings();
    bool StartPollingTimer();
    void UpdatePollingStats();
    bool ProcessDeviceCommErrors(bool& reconfigure);
    void TickWithStatus(int deviceType, bool ioUpdates);
    void UpdateIOConfig(int deviceType);
    void WriteIoLogRecord(const StatusSnapshot& status);
    void UpdateDeviceConfiguration(int deviceType);
    // Host messages.
    int32_t EnableRequest(bool enable);
    // hostWasEnabled: the host's flag before this enable (a failed enable
    // of a machine that was off is no stop to synchronise).
    int MachineEnable(bool on, bool hostWasEnabled = true);
    // disablesBefore: the disable requests counted when the enable began.
    void CarryOutEnable(uint32_t disablesBefore);
    // An enable that met a configuration, once the configuration is through.
    void CarryOutHeldEnable();
    void ConfigStart();
    void ConfigEnd();
    int32_t MotionDeviceHandshake(int32_t msg, int32_t p1, int32_t p2);
    void SignalChanged(int32_t signal, int32_t value);
    void RegisterChanged(int32_t reg, int32_t p2);
    int32_t SetMotorZero(int32_t motor);
    // The configuration the tick completes once its delay has passed.
    bool TakeDueConfiguration(bool& ioUpdates);
    void ShowBox(const std::string& text, const char* caption);
    // The board's configuration steps of the scan.
    void ConfigureFeatures(const vexlSettings& settings);
    bool ConfigureTimeouts(vexlSettings& settings);
    bool CheckExpandedInputsChargePump(const vexlSettings& settings);
    // The values a configuration scan reset, kept where the settings still
    // hold what the scan started from (the dialog's new choices stand).
    void KeepScanResets(const vexlSettings& before, const vexlSettings& after);
    ExpandedInputCPPlan CheckExpandedInputCP(const std::string& fixLabel,
                                             ChargePumpSituation& situation, bool& repair);
    HMCIO Pin17Io();
    // The configuration dialog (vexlControlConfigDialog.cpp).
    ConfigDialogFill BuildConfigDialogFill(ExpandedInputCPPlan& plan);
    void ApplyConfigDialog(const ConfigDialogValues& chosen, const ExpandedInputCPPlan& plan,
                           bool expandedInputsControls, bool chargePumpControls);
    void ApplyMotorChoices(const ConfigDialogValues& chosen, vexlSettings& next);
    void ApplyFeatureChoices(const ConfigDialogValues& chosen, const ExpandedInputCPPlan& plan,
                             bool expandedInputsControls, bool chargePumpControls,
                             vexlSettings& next);
    void ApplySpindleChoices(const ConfigDialogValues& chosen, vexlSettings& next);
    void ApplyDebugChoices(const ConfigDialogValues& chosen, vexlSettings& next);
    void FlushProfile();
    // The pin of a spindle pin value under the registered model's names; null for none.
    vexlIOSig* SpindlePinOf(int spindlePin);
    // Homing, probing, spindle and encoder (vexlControlCycles.cpp).
    int32_t HomeAxisRequest(int32_t axis);
    int32_t ProbeDone();
    void SpindleChangedMsg(int32_t running);
    bool ScanSpindleAndEncoder(vexlSettings& settings);
    void TickCycles(const StatusSnapshot& status);
    // The board was disabled: homing and probing end with it.
    void EndMachineCycles();
    // MotionHost.
    bool MachineEnabled() override;
    void DisableMachine(const std::string& reason) override;
    bool PlannerOurs() override { return m_motionDeviceActive; }
    bool OnPollingThread() override { return std::this_thread::get_id() == m_tickThread.load(); }
    bool ThreadingStart() override;
    bool ProbeStartCheck() override;
    bool ProbeActive() override;
    bool ProbeTriggerReported() override;
    // A disable of a machine that was enabled: the planner cleared, and the
    // positions taken from the board once it has stopped.
    void RequestStopSync();
    HMCPLUG m_pluginId;
    MINSTANCE m_mInst;
    const vexlClock* m_clock;
    // This controller's copy of the log's level and destination.
    int m_debugLevel = 0;
    int m_debugDevice = 0;
    std::string m_hostBuild;
    int m_hostBuildNumber = 0;
    MINSTANCE m_instanceValue;
    bool m_pluginEnabled = true;
    int m_lastDeviceType = -1;
    int m_pcbRev = -1;
    bool m_bootLoaderRunning = false;
    // The address the start-up used (the profile's, parsed).
    DeviceAddress m_startAddress;
    // A firmware mismatch found at start-up, for the firmware update to act on.
    bool m_firmwareUpdatePending = false;
    // The configuration dialog is open (set on the GUI thread): a second
    // request is refused, and the tick configures nothing meanwhile.
    std::atomic<bool> m_configDialogOpen{false};
    vexlSettings m_settings;
    std::atomic<bool> m_hostEnabled{false};
    std::atomic<bool> m_motionDeviceActive{false};
    std::atomic<bool> m_limitOverride{false};
    std::atomic<bool> m_configError{false};
    // A disable the board could not be told of yet (link down).
    std::atomic<bool> m_boardDisablePending{false};

    // The configuration lock guards the schedule (host threads and tick).
    nfMutex m_configLock;
    ConfigurationSchedule m_configSchedule{*m_clock};

    // Held while the tick configures the board (which ends disabled): an
    // enable request that finds it taken is held and carried out by the
    // tick once the configuration is through.
    std::mutex m_configWindowLock;
    // Enable requests and the held enable, one at a time (a disable takes
    // no lock: it is counted, and an enable under way gives way to it).
    std::recursive_mutex m_enableLock;
    std::atomic<bool> m_enableHeld{false};
    std::atomic<uint32_t> m_disableRequests{0};

    // The motion-device handshake: a host thread waits until the GUI thread
    // has done the work.
    vexlHandshake m_handshake;

    // The polling tick's state (timer thread, unless noted).
    std::unique_ptr<vexlTimer> m_timer;
    std::atomic<std::thread::id> m_tickThread{};
    std::atomic<bool> m_notBusy{true};
    uint32_t m_tickCount = 0;
    uint32_t m_reenterCount = 0;
    int m_lastCommState = 0;
    bool m_threadingRpmLowLatch = false;
    // What the output lamps need of the board's configuration; filled where
    // the configuration packet is built.
    OutputConfigView m_outputConfig;
    uint32_t m_lastStatusWindowPost = 0;
    uint32_t m_lastTickTime = 0;
    bool m_haveLastTick = false;
    uint32_t m_lastReportTime = 0;
    bool m_haveLastReport = false;
    vexlStdDev m_allPoll{"AllPoll"};
    vexlStdDev m_enabledPoll{"EnabledPoll"};
    TickTiming m_tickWork;
    std::unique_ptr<DidazIraDevice> m_device;
    // Streaming and position reporting for the board; made with the device.
    std::unique_ptr<vexlMotion> m_motion;
    // The machine's cycles, made once the encoder's registers exist.
    std::unique_ptr<vexlHoming> m_homing;
    std::unique_ptr<vexlProbing> m_probing;
    std::unique_ptr<vexlSpindle> m_spindle;
    std::unique_ptr<vexlEncoder> m_encoder;
    // The host's axes as the last configuration scan read them (homing's).
    nfMutex m_axesLock;
    std::array<vexAxisInfo, kMcMaxAxes> m_axes;
    // The communication timeouts the board was last configured with.
    CommTimeouts m_configuredTimeouts = kDefaultCommTimeouts;
    // The planner's sync-output queue of the last call (motion pass only).
    int32_t m_lastSyncQueue = -1;
    HMCDEV m_deviceHandle = 0;
    HMCREG m_regEncoderMpg = 0;
    HMCREG m_regEncoderDro = 0;
    HMCREG m_regFeedHold = 0;

    // The windows: status windows built hidden at start-up, fed by the tick,
    // refreshed on the GUI thread; the advisory dialogs.
    std::unique_ptr<vexlUserInterface> m_ui;

    // The board's terminals as host I/O.
    vexlPinIO m_pins;
    // The I/O log's last written pair; -1 so that the first tick writes.
    int64_t m_ioLogInputs = -1;
    int64_t m_ioLogOutputs = -1;

    // The extra logs, opened from the settings; closed around host packages.
    vexlExtraLog m_motionLog{vexlExtraLog::Text, "Debug Motion Planner Log"};
    vexlExtraLog m_positionLog{vexlExtraLog::Text, "Debug Device Position Log"};
    vexlExtraLog m_packetLog{vexlExtraLog::Binary, "Debug Packet Log"};
    vexlExtraLog m_ioLog{vexlExtraLog::Text, "Debug I/O Log"};

    // A board that restarted behind our back, and the recorders behind the
    // incident reports (the tick's, unless noted).
    std::atomic<bool> m_linkRegained{false};
    BoardRestartCheck m_restartCheck;
    StatusRecorder m_statusRecorder;
    std::unique_ptr<IncidentReporter> m_incidents;
    int32_t m_lastSystemError = 0;
    int m_lastMoveRefusal = 0;
    uint32_t m_underruns = 0;
    bool m_lowQueueWarned = false;
    // The link's health, read by the diagnostics window.
    std::mutex m_healthLock;
    int m_queueLowWindow = INT32_MAX;
    int m_queueLowSinceStart = INT32_MAX;
    RoundTripSummary m_lastRoundTrips;
};
