// The polling tick: every 15 ms on the timer's thread, in a fixed order:
// timing statistics, the link's state, then with a usable status the device
// update and what follows from it. Work that belongs to inputs, outputs,
// motion, homing, probing, spindle and encoder joins as those parts land.
#include "DebugLog.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "LinkTypes.h"
#include "NameTables.h"
#include "StatusNames.h"
#include "OutputSummary.h"
#include "mcMsgEvent.h"
#include "vexlControl.h"
#include "vexlTimer.h"


#include <thread>

namespace {

constexpr const char* kMainLoop = "PluginMainLoop() ";
constexpr const char* kStats = "UpdatePollingStats: ";
constexpr uint32_t kLongPeriodMs = 60;
constexpr uint32_t kShortPeriodMs = 5;
constexpr uint32_t kReportEveryMs = 10001;
constexpr uint32_t kStatusWindowEveryMs = 100;

}  // namespace

int vexlControl::DisableHost(const std::string& reason) {
    vexlLog::Write(LOG_INFO, "MachEnable(%d) from '%s'", 0, reason.c_str());
    const bool wasEnabled = m_hostEnabled.exchange(false);
    int sts = mcCntlEnable(m_instanceValue, 0);
    vexlLog::ReportHostStatus(("MachEnable mcCntlEnable(0): " + reason).c_str(), sts, LOG_ERROR);
    // The host's MSG_ENABLE(0) that follows finds the flag clear already:
    // the positions must be synchronised from here, or host and board part
    // after every fault that disables.
    if (wasEnabled)
        RequestStopSync();
    return sts;
}

bool vexlControl::StartPollingTimer() {
    m_timer = std::make_unique<vexlTimer>([this](uint64_t missed) { PluginMainLoop(missed); });
    vexlLog::Write(LOG_INFO, "Polling timer started, interval %d ms", kPollIntervalMs);
    if (m_timer->Start(kPollIntervalMs, false))
        return true;
    vexlLog::Write(LOG_ERROR, "Could not start polling timer\n");
    ShowBox("Could not start polling timer!\nExit and restart Mach4.\nIf issue continues contact "
            "VEXL support.",
            "VEXL-Zentrel-USB");
    return false;
}

bool vexlControl::PollingTimerRunning() const { return m_timer && m_timer->IsRunning(); }

void vexlControl::PluginMainLoop(uint64_t missed) {
    m_tickThread = std::this_thread::get_id();
    // Ticks that fell due while the last one ran are counted as re-entries.
    for (uint64_t i = 0; i < missed; ++i) {
        ++m_tickCount;
        ++m_reenterCount;
        vexlLog::Write(LOG_WARNING, "%sre-entered, cnt %lu", kMainLoop,
                       (unsigned long)m_reenterCount);
    }
    ++m_tickCount;
    if (!m_notBusy.exchange(false)) {
        ++m_reenterCount;
        vexlLog::Write(LOG_WARNING, "%sre-entered, cnt %lu", kMainLoop,
                       (unsigned long)m_reenterCount);
        return;
    }
    const int64_t started = m_clock->NowNs();
    UpdatePollingStats();
    bool ioUpdates = false;
    // While the configuration dialog is open its settings may change at any
    // moment: the board is configured once it has closed (the host ends its
    // configuration then), I/O updates stay halted as for any edit.
    const bool dialogOpen = m_configDialogOpen;
    bool configDue = dialogOpen ? false : TakeDueConfiguration(ioUpdates);
    bool reconfigure = false;
    bool usable = ProcessDeviceCommErrors(reconfigure);
    if (reconfigure && dialogOpen) {
        vexlLog::Write(LOG_INFO, "%sconfiguration after the link's recovery waits for the "
                                 "configuration dialog", kMainLoop);
        nfMutexLocker lock(m_configLock);
        m_configSchedule.Postpone();
        reconfigure = false;
    }
    // The board's identity is read once per tick; it changes only when the
    // link is re-established.
    const int type = m_device ? m_device->GetDeviceType() : kUnknownDeviceType;
    // A board in its boot loader restarts on purpose (a firmware update).
    if (IsBootLoaderType(type))
        m_restartCheck.Forget();
    if (IsApplicationType(type) && usable) {
        if (configDue || reconfigure) {
            UpdateDeviceConfiguration(type);
            CarryOutHeldEnable();
        }
        TickWithStatus(type, ioUpdates);
    } else if (m_motion) {
        m_motion->StopSyncLinkDown();
    }
    if (configDue && !(IsApplicationType(type) && usable)) {
        // Nothing reached the board: without its signal map it knows no
        // e-stop or limits, so the configuration waits for a usable link.
        vexlLog::Write(LOG_WARNING, "%sconfiguration due without a usable device, kept pending",
                       kMainLoop);
        nfMutexLocker lock(m_configLock);
        m_configSchedule.Postpone();
    }
    m_tickWork.Add(uint64_t(m_clock->NowNs() - started) / 1000);
    m_notBusy = true;
}

// The board's configuration, sent with its packet timeouts suspended. The
// signal map and the configuration packet join here as their parts land.
void vexlControl::UpdateDeviceConfiguration(int deviceType) {
    std::lock_guard<std::mutex> window(m_configWindowLock);
    {
        nfMutexLocker lock(m_configLock);
        m_configSchedule.FirstConfigurationRan();
    }
    // The update disables the board while it runs: the host must not go on
    // showing a machine that is enabled.
    if (m_hostEnabled) {
        DisableHost("configuration update while enabled");
        vexlLog::StatusLine(m_instanceValue, "Device configuration updated, Mach disabled");
    }
    m_device->SetMachineEnable(false, DidazIraDevice::EnabPktTimeoutOk);
    UpdateIOConfig(deviceType);
    m_device->SetMachineEnable(false, DidazIraDevice::EnabPktTimeoutNotOk);
}

// The host's signal mapping read again and the board's map sent; every input
// is reported afresh since the host may have moved signals between pins.
void vexlControl::UpdateIOConfig(int deviceType) {
    vexlLog::Write(LOG_INFO, "Updating I/O config");
    // Both run: the signal map first, since the configuration packet's
    // charge-pump check reads the pins it left.
    // One copy of the settings for the whole update: the configuration
    // dialog may replace them meanwhile.
    vexlSettings before;
    {
        nfMutexLocker lock(m_configLock);
        before = m_settings;
    }
    vexlSettings settings = before;
    const bool mapError =
        m_pins.ScanIOSignalMapping(ModelOfDeviceType(deviceType), m_device->GetPcbRev(), settings);
    const bool configError = ScanDeviceConfig(settings);
    KeepScanResets(before, settings);
    m_configError = mapError || configError;
    // The charge-pump lamps light from the pins the map gives the pumps.
    TakeChargePumpMasks(m_outputConfig, m_device->IOSignalMap());
    m_pins.UpdateInputsToMach(m_device->GetStatus(), true);
}

void vexlControl::TickWithStatus(int deviceType, bool ioUpdates) {
    if (ioUpdates)
        m_pins.UpdateOutputsFromMach();
    const uint32_t enables = m_device->EnableGeneration();
    if (!m_device->pgdUpdate()) {
        vexlLog::Write(LOG_WARNING, "%sNo valid status from %s, skip updates", kMainLoop,
                       kVexlDeviceName);
        if (m_motion)
            m_motion->StopSyncLinkDown();
        return;
    }
    // Everything below reads this one reply.
    const StatusSnapshot status = m_device->GetStatus();
    CheckBoardRestart(status);
    WatchStatusForIncidents(status);
    // A fault reported before an enable that came while the status was on
    // its way is stale: that enable has acknowledged it; the next poll tells.
    if (status.systemError != 0 && m_device->EnableGeneration() == enables) {
        DisableHost("pgd system error in main loop");
        vexlLog::Write(LOG_ERROR, "Device system error %d (%s) from update", status.systemError,
                       PacketStatusName(status.systemError).c_str());
        vexlLog::Write(LOG_ERROR, "Device System Error msg '%s'", status.systemErrorText.c_str());
        vexlLog::StatusLine(m_instanceValue, "DEVICE ERROR '" + status.systemErrorText + "'");
    }
    if (m_probing->Active())
        m_probing->Tick(status);
    if (!status.Threading()) {
        m_threadingRpmLowLatch = false;
    } else if (status.ThreadingRpmLow() && !m_threadingRpmLowLatch) {
        m_threadingRpmLowLatch = true;
        vexlLog::Write(LOG_ERROR, "Got Threading RPM Low from device");
        vexlLog::StatusLine(m_instanceValue, "RPM too low, threading motion corrupt");
    }
    m_ui->FeedStatusWindows(
        deviceType, status,
        SummariseOutputs(status, m_device->OutputBits(), deviceType, m_outputConfig));
    uint32_t now = m_clock->NowMs();
    if (now - m_lastStatusWindowPost >= kStatusWindowEveryMs) {
        QueueHostMessage(m_instanceValue, kMsgStatusUpdate, 0, 0);
        m_lastStatusWindowPost = now;
    }
    if (m_motion && m_motion->StopSyncPending()) {
        m_motion->StopSyncStep(status.DeviceStopped());
        // Ended without the board stopped: the wait gave up.
        if (!m_motion->StopSyncPending() && !status.DeviceStopped())
            ReportIncident(IncidentCause::StopSync, "no device stop for the position sync");
    }
    if (ioUpdates) {
        m_pins.UpdateInputsToMach(status, false);
        if (m_motionDeviceActive)
            m_motion->UpdateMotionToMach(status);
        TickCycles(status);
        WriteIoLogRecord(status);
        m_homing->HomingUpdate(status);
        if (m_motionDeviceActive && m_device->MachineEnabled()) {
            m_motion->WritePositionLog();
            m_motion->SendMotionData(false);
        } else if (m_motionDeviceActive) {
            m_motion->SyncWhileDisabled();
        }
    }
    WatchMotionForIncidents();
}

// One line per change of the board's input or output word.
void vexlControl::WriteIoLogRecord(const StatusSnapshot& status) {
    if (!m_ioLog.IsOpen())
        return;
    uint32_t inputs = m_device->IsConnected() ? status.inputs : 0;
    uint32_t outputs = m_device->OutputBits();
    if (int64_t(inputs) == m_ioLogInputs && int64_t(outputs) == m_ioLogOutputs)
        return;
    m_ioLogInputs = inputs;
    m_ioLogOutputs = outputs;
    char hms[16];
    int ms = 0;
    vexlLog::LocalTimeOfDay(hms, ms);
    char in[33], out[33];
    for (int bit = 31; bit >= 0; --bit) {
        in[31 - bit] = (inputs >> bit) & 1 ? '1' : '0';
        out[31 - bit] = (outputs >> bit) & 1 ? '1' : '0';
    }
    in[32] = out[32] = '\0';
    m_ioLog.Printf("%s.%03d  %s  %s\n", hms, ms, in, out);
}

bool vexlControl::ProcessDeviceCommErrors(bool& reconfigure) {
    int state = m_device ? m_device->GetCommsStatus() : CommsError;
    if (state != m_lastCommState) {
        std::string name = CommsStatusName(state);
        if (state == CommsFoundDevice || state == CommsSyncd) {
            vexlLog::StatusLine(m_instanceValue, "Communication status '" + name + "'");
            ReportBoardAddress(state);
        } else if (state == CommsError) {
            if (m_hostEnabled) {
                DisableHost("enabled but have change in CommsError");
                vexlLog::StatusLine(m_instanceValue, "Disabling Mach4, communication error");
            }
        } else if (state == CommsNoDevice || state == CommsLostSync) {
            DisableHost(name);
            vexlLog::StatusLine(m_instanceValue, "Communication error '" + name + "'");
        }
        if (state == CommsError || state == CommsNoDevice || state == CommsLostSync)
            ReportIncident(IncidentCause::LinkLost, "communication state '" + name + "'");
        m_lastCommState = state;
    } else if (state > CommsSyncd && m_hostEnabled) {
        DisableHost("enabled but have CommsError");
        vexlLog::StatusLine(m_instanceValue, "Disabling Mach4, communication error");
    } else if (state == CommsError) {
        ReportBoardAddress(state);
    }
    if (state == CommsSyncd) {
        m_linkRegained = true;
        bool firstPending;
        {
            nfMutexLocker lock(m_configLock);
            firstPending = m_configSchedule.FirstPending();
        }
        reconfigure = !firstPending;
        vexlLog::Write(LOG_INFO, "%s%sSYNC config request", "ProcessDeviceCommErrors ",
                       firstPending ? "skipping " : "");
    }
    const bool usable = state == CommsOK || state == CommsSyncd;
    if (usable && m_boardDisablePending && !m_hostEnabled) {
        if (m_device->SetMachineEnable(false, DidazIraDevice::EnabNoCmd) == 0) {
            vexlLog::Write(LOG_INFO, "Communication back, device disabled as the host asked");
            m_boardDisablePending = false;
        }
    }
    return usable;
}

void vexlControl::UpdatePollingStats() {
    uint32_t now = m_clock->NowMs();
    if (m_haveLastTick) {
        uint32_t delta = now - m_lastTickTime;
        m_allPoll.Add(delta);
        if (m_hostEnabled)
            m_enabledPoll.Add(delta);
        if (delta > kLongPeriodMs)
            vexlLog::Write(LOG_WARNING, "%slong period %lu", kStats, (unsigned long)delta);
        else if (delta < kShortPeriodMs)
            vexlLog::Write(LOG_WARNING, "%sshort period %lu", kStats, (unsigned long)delta);
    }
    m_lastTickTime = now;
    m_haveLastTick = true;
    if (!m_haveLastReport) {
        m_lastReportTime = now;
        m_haveLastReport = true;
    } else if (now - m_lastReportTime >= kReportEveryMs) {
        vexlLog::Write(LOG_INFO, "%scnt %lu, reenter %lu, delta %lu ms, %s min %.2f, avg %.2f, max "
                                 "%.2f, sstddev %.2f",
                       kStats, (unsigned long)m_tickCount, (unsigned long)m_reenterCount,
                       (unsigned long)(now - m_lastReportTime), m_allPoll.Name().c_str(),
                       m_allPoll.Min(), m_allPoll.Mean(), m_allPoll.Max(),
                       m_allPoll.SampleStdDev());
        vexlLog::Write(LOG_INFO, "%s%s min %.2f, avg %.2f, max %.2f, sstddev %.2f", kStats,
                       m_enabledPoll.Name().c_str(), m_enabledPoll.Min(), m_enabledPoll.Mean(),
                       m_enabledPoll.Max(), m_enabledPoll.SampleStdDev());
        ReportLinkHealth();
        m_lastReportTime = now;
    }
}
