// Host messages: the enable request, configuration start and end, the
// motion-device handshake, e-stop, limits and limit override, register
// changes. They run on the host's calling threads, beside the tick.
#include "DebugLog.h"
#include "FieldText.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "NameTables.h"
#include "PackageLogs.h"
#include "StatusNames.h"
#include "mcMsgEvent.h"
#include "vexlControl.h"

namespace {

constexpr const char* kAsync = "ProcessAsyncMsg() ";

// "X++", "X--", "Y++" ... "C--": the host's axis direction signals.
bool IsAxisLimitSignal(int signal) {
    return signal >= 1000 && signal <= 1016 && (signal - 1000) % 3 != 2;
}

}  // namespace

int32_t vexlControl::ProcessMsg(int32_t msg, int32_t p1, int32_t p2) {
    if (!m_pluginEnabled) {
        vexlLog::Write(LOG_DEBUG, "ProcessMsg: Plug-in is disabled, ignoring %s",
                       MessageName(msg).c_str());
        return kMcOk;
    }
    vexlLog::Write(LOG_DEBUG, "ProcessMsg: %s(%ld) p1=%ld p2=%ld", MessageName(msg).c_str(),
                   long(msg), long(p1), long(p2));
    switch (msg) {
    case MSG_CYCLE_STOP:
        if (HomingActive()) {
            DisableHost("CYCLE STOP while homing");
            vexlLog::StatusLine(m_instanceValue, "Converting CYCLE STOP into Mach Disable");
        }
        break;
    case MSG_CONFIG_END:
        ConfigEnd();
        break;
    case MSG_CONFIG_START:
        ConfigStart();
        break;
    case MSG_ENABLE:
        return EnableRequest(p1 != 0);
    case MSG_HOME_AXIS:
    case MSG_HOME_AXIS_DONE:
    case MSG_SIG_CHANGED:
        vexlLog::Write(LOG_WARNING, "ProcessMsg got unexpected %s(%ld)\n", MessageName(msg).c_str(),
                       long(msg));
        break;
    case MSG_IO_CHANGED:
        vexlLog::Write(LOG_DEBUG, "ProcessIOChangedMsg for IO '%s' (%lu) value=%ld",
                       m_pins.PinNameOf(p1).c_str(), (unsigned long)uint32_t(p1), long(p2));
        break;
    case MSG_PROBE_DONE:
        return ProbeDone();
    case MSG_PROBE_START:
        if (m_probing)
            m_probing->SetProbeNumber(p1);
        break;
    case MSG_START_MOTION_DEV:
    case MSG_STOP_MOTION_DEV:
        return MotionDeviceHandshake(msg, p1, p2);
    case MSG_STOP_EXECUTION:
        if (m_device)
            m_device->SetSyncOutputsMask(0);
        vexlLog::Write(LOG_DEBUG, "SyncOutputsMask cleared");
        break;
    case MSG_REG_CHANGED:
        RegisterChanged(p1, p2);
        break;
    case MSG_SET_MOTOR_ZERO:
        return SetMotorZero(p1);
    case MSG_PACKAGE:
        HandlePackage(p1);
        break;
    default:
        break;
    }
    return kMcOk;
}

int32_t vexlControl::ProcessAsyncMsg(int32_t msg, int32_t p1, int32_t p2) {
    if (!m_pluginEnabled) {
        vexlLog::Write(LOG_DEBUG, "%sPlug-in is disabled, ignoring %s", kAsync,
                       MessageName(msg).c_str());
        return kMcOk;
    }
    // Encoder channels and index/timing pulses would flood the log.
    if (msg != MSG_SIG_CHANGED || m_pins.SignalLogged(p1))
        vexlLog::Write(LOG_DEBUG, "%s%s(%ld) p1=%ld p2=%ld", kAsync, MessageName(msg).c_str(),
                       long(msg), long(p1), long(p2));
    switch (msg) {
    case MSG_IO_CHANGED:
    case MSG_START_MOTION_DEV:
    case MSG_STOP_MOTION_DEV:
        vexlLog::Write(LOG_WARNING, "%sgot unexpected %s(%ld)\n", kAsync, MessageName(msg).c_str(),
                       long(msg));
        break;
    case MSG_HOME_AXIS:
        return HomeAxisRequest(p1);
    case MSG_SIG_CHANGED:
        SignalChanged(p1, p2);
        break;
    case MSG_REG_CHANGED:
        RegisterChanged(p1, p2);
        break;
    case MSG_SPINDLE_CHANGED:
        SpindleChangedMsg(p1);
        break;
    default:
        break;
    }
    return kMcOk;
}

int32_t vexlControl::EnableRequest(bool enable) {
    int type = m_device ? m_device->GetDeviceType() : -1;
    if (type == kUnknownDeviceType)
        type = -1;
    if (!enable) {
        // Never waits for an enable under way (the tick may be in one, and
        // a disable it makes comes back here on its own thread): counted,
        // so that the enable gives way to it.
        ++m_disableRequests;
        m_enableHeld = false;
        const bool wasEnabled = m_hostEnabled.exchange(false);
        if (IsApplicationType(type)) {
            MachineEnable(false);
            if (wasEnabled)
                RequestStopSync();
        }
        return kMcOk;
    }
    std::lock_guard<std::recursive_mutex> enabling(m_enableLock);
    if (!IsApplicationType(type)) {
        vexlLog::Write(LOG_ERROR,
                       "Connected to invalid device (type %d, '%s'), keeping Mach in reset", type,
                       GetDeviceTypeName(type).c_str());
        DisableHost("MSG_ENABLE(1) with invalid device");
        vexlLog::StatusLine(m_instanceValue, "Invalid or unknown VEXL-Zentrel-USB device found");
        return kMcOk;
    }
    // The board is disabled at the end of a configuration: an enable in its
    // middle waits for it and is carried out by the tick once it is through.
    std::unique_lock<std::mutex> window(m_configWindowLock, std::try_to_lock);
    if (!window.owns_lock()) {
        vexlLog::Write(LOG_INFO, "MSG_ENABLE(1) during device configuration, enabling once it is "
                                 "through");
        m_enableHeld = true;
        return kMcOk;
    }
    CarryOutEnable(m_disableRequests);
    return kMcOk;
}

// The checks of an enable, then the enable. A refusal leaves the host's
// enabled flag as it was, so its disable synchronises positions only for a
// machine that was enabled before (and may have moved).
void vexlControl::CarryOutEnable(uint32_t disablesBefore) {
    if (m_configError) {
        DisableHost("MSG_ENABLE(1) with cfg error");
        vexlLog::StatusLine(m_instanceValue, "Zentrelconfiguration error, Mach disabled");
        return;
    }
    if (!PollingTimerRunning()) {
        DisableHost("MSG_ENABLE(1) with polling timer error");
        vexlLog::StatusLine(m_instanceValue,
                            "Polling timer error, exit and restart Mach to fix this");
        return;
    }
    const bool wasEnabled = m_hostEnabled.exchange(true);
    if (MachineEnable(true, wasEnabled) == 0 && m_disableRequests != disablesBefore) {
        // A disable came while the board was being enabled: it wins, even
        // when its own device disable went out before this enable.
        vexlLog::Write(LOG_INFO, "MSG_ENABLE(0) during the enable, device disabled again");
        m_hostEnabled = false;
        MachineEnable(false);
    }
}

void vexlControl::CarryOutHeldEnable() {
    std::lock_guard<std::recursive_mutex> enabling(m_enableLock);
    const uint32_t disables = m_disableRequests;
    if (!m_enableHeld.exchange(false))
        return;
    vexlLog::Write(LOG_INFO, "Device configuration through, carrying out the held MSG_ENABLE(1)");
    CarryOutEnable(disables);
}

int vexlControl::MachineEnable(bool on, bool hostWasEnabled) {
    if (on) {
        if (m_device->MachineEnabled())
            vexlLog::Write(LOG_WARNING,
                           "vexlMachineEnable() while enabled, ignored, sendmotion NOT restarted");
        else if (m_motion)
            m_motion->SendMotionData(true);
        if (m_settings.enablePacketDebugLog) {
            vexlLog::Write(LOG_INFO, "pgd::EnablePacketLogging %s (file is %sopen)", "ENABLED",
                           m_packetLog.IsOpen() ? "" : "NOT ");
            m_device->EnablePacketLogging(true);
        }
    } else if (m_settings.enablePacketDebugLog && !m_settings.logPacketsWhileDisabled) {
        vexlLog::Write(LOG_INFO, "pgd::EnablePacketLogging %s (file is %sopen)", "DISABLED",
                       m_packetLog.IsOpen() ? "" : "NOT ");
        m_device->EnablePacketLogging(false);
    }
    int sts = m_device->SetMachineEnable(on, DidazIraDevice::EnabNoCmd);
    m_boardDisablePending = false;
    if (!on)
        EndMachineCycles();
    if (!on && sts == proto::DEV_CANNOT_COMMUNICATE) {
        // The host's disable always holds; the board is told when the link
        // is back, and until then its packet timeout stops it.
        vexlLog::Write(LOG_INFO, "MachineEnable(0) while comms error, device disabled when "
                                 "communication returns");
        m_boardDisablePending = true;
        return 0;
    }
    if (sts != 0) {
        if (on) {
            // A board that refused the enable never moved under it.
            if (!hostWasEnabled)
                m_hostEnabled = false;
            DisableHost("MachineEnable(1) pgd enable failed");
        }
        std::string text = std::string("Could not ") + (on ? "enable" : "disable") + " the " +
                           "VEXL-Zentrel-USB" + ", error '" + DeviceStatusName(sts) + "'";
        vexlLog::WriteText(text, LOG_ERROR);
        vexlLog::StatusLine(m_instanceValue, text);
    }
    return sts;
}

void vexlControl::ConfigStart() {
    vexlLog::Write(LOG_INFO, "Editing configuration, halting I/O updates");
    nfMutexLocker lock(m_configLock);
    m_configSchedule.EditStarted();
}

void vexlControl::ConfigEnd() {
    nfMutexLocker lock(m_configLock);
    m_configSchedule.EditEnded(uint32_t(m_settings.startupConfigDelay));
}

bool vexlControl::TakeDueConfiguration(bool& ioUpdates) {
    nfMutexLocker lock(m_configLock);
    return m_configSchedule.TakeDue(ioUpdates);
}

int32_t vexlControl::MotionDeviceHandshake(int32_t msg, int32_t p1, int32_t p2) {
    m_handshake.Request([&] { return QueueHostMessage(m_instanceValue, msg, p1, p2); });
    return kMcOk;
}

void vexlControl::StartMotionDevice() {
    const char* name = "StartMotionDevice";
    vexlLog::Write(LOG_INFO, "%s called", name);
    m_motionDeviceActive = true;
    if (m_motion)
        m_motion->RequestStartSync();
    // The motors' fields reach the board only while we are the motion
    // device: configure it again now, whatever the host sent before.
    {
        nfMutexLocker lock(m_configLock);
        m_configSchedule.RequestNow();
    }
    for (int motor = 0; motor < 4; ++motor) {
        vexlLog::Write(LOG_INFO, "%s registering motor %d", name, motor);
        int sts = mcMotorRegister(m_instanceValue, motor);
        if (sts != kMcOk)
            vexlLog::Write(LOG_ERROR, "%s got error %d (%s) on motor %d", name, sts,
                           HostStatusName(sts).c_str(), motor);
    }
    m_handshake.Complete();
}

void vexlControl::StopMotionDevice() {
    vexlLog::Write(LOG_INFO, "StopMotionDevice called");
    m_motionDeviceActive = false;
    m_handshake.Complete();
}

void vexlControl::SignalChanged(int32_t signal, int32_t value) {
    char kind = signal >= 0 && signal <= 999 ? 'I' : (signal >= 1000 && signal <= 1999 ? 'O' : 'x');
    if (m_pins.SignalLogged(signal))
        vexlLog::Write(LOG_DEBUG, "ProcessSigChangedMsg for %cSIG #%ld (%s), value=%ld", kind,
                       long(signal), SignalName(signal).c_str(), long(value));
    if (signal == kSigEStop) {
        if (value != 0)
            ReportIncident(IncidentCause::EStopOrLimit, "e-stop asserted");
        if (value == 0) {
            vexlLog::Write(LOG_INFO, "ESTOP de-asserted, do nothing");
        } else if (m_motionDeviceActive) {
            DisableHost("EStop asserted");
        } else if (m_device) {
            MachineEnable(false);
        }
    } else if (IsAxisLimitSignal(signal) && !HomingActive()) {
        std::string name = SignalName(signal);
        if (value == 0) {
            vexlLog::Write(LOG_INFO, "LIMIT %s de-asserted", name.c_str());
        } else if (!m_motionDeviceActive) {
            vexlLog::Write(LOG_INFO, "LIMIT %s asserted, not motion controller, disable device only",
                           name.c_str());
            MachineEnable(false);
        } else if (m_limitOverride) {
            vexlLog::Write(LOG_INFO, "LIMIT %s asserted but override active, ignoring", name.c_str());
        } else {
            vexlLog::Write(LOG_INFO, "LIMIT %s asserted, disabling device and Mach", name.c_str());
            ReportIncident(IncidentCause::EStopOrLimit, "limit " + name + " asserted");
            MachineEnable(false);
            DisableHost("limit switch");
            vexlLog::StatusLine(m_instanceValue,
                                "Mach halted due to " + name + " LIMIT switch active");
        }
    } else if (signal == kSigLimitOverride) {
        m_limitOverride = value != 0;
        vexlLog::Write(LOG_INFO, "Limit Override %sactive", value != 0 ? "" : "in-");
    }
}

void vexlControl::RegisterChanged(int32_t reg, int32_t p2) {
    McRegInfo info{};
    int sts = mcRegGetInfoStruct(reg, &info);
    vexlLog::ReportHostStatus("ProcessRegChangedMsg mcRegGetInfoStruct", sts, LOG_ERROR);
    int32_t value = -123456;
    int vs = mcRegGetValueLong(reg, &value);
    vexlLog::ReportHostStatus("ProcessRegChangedMsg mcRegGetGetValueLong", vs, LOG_ERROR);
    std::string name = FieldText(info.name);
    vexlLog::Write(LOG_DEBUG, "ProcessRegChanged: %ld (%s), p2=%ld, UserData=%ld, value=%ld",
                   long(reg), name.c_str(), long(p2), long(info.userData), long(value));
    if (reg == m_regFeedHold && HomingActive())
        vexlLog::StatusLine(m_instanceValue, "Zentrel ignores FeedHold during homing");
}

// The host zeroes a motor's position. Moving the board's own counter and the
// host's home position with it belongs to position reporting; what is
// decided here is whether the request is ours and valid.
int32_t vexlControl::SetMotorZero(int32_t motor) {
    if (!m_motionDeviceActive) {
        vexlLog::Write(LOG_INFO, "MSG_SET_MOTOR_ZERO motor %ld ignored, not motion device",
                       long(motor));
        return kMcOk;
    }
    if (motor < 0 || motor > 3) {
        vexlLog::Write(LOG_ERROR, "SetMotorZero got invalid motor %ld", long(motor));
        DisableHost("SetMotorZero bad motor");
        vexlLog::StatusLine(m_instanceValue,
                            "Attempt to zero invalid motor number " + std::to_string(motor));
        return kMcMotorNotFound;
    }
    // A zeroing the board did not take is no success for the host.
    if (m_motion && m_motion->SetMotorZero(motor) != 0)
        return kMcNotNow;
    return kMcOk;
}

void vexlControl::RequestStopSync() {
    // Only the motion device's positions are ours: beside another motion
    // controller (I/O only) its planner and positions are left alone.
    if (!m_motionDeviceActive)
        return;
    int sts = mcMotionClearPlanner(m_instanceValue);
    vexlLog::ReportHostStatus("MSG_ENABLE(0) mcMotionClearPlanner", sts, LOG_ERROR);
    vexlLog::Write(LOG_INFO, "MSG_ENABLE(0) requesting pos sync on stop");
    if (m_motion)
        m_motion->RequestStopSync();
}

bool vexlControl::MachineEnabled() {
    return m_hostEnabled && m_device && m_device->MachineEnabled();
}

void vexlControl::DisableMachine(const std::string& reason) {
    ReportMachineFault(reason);
    DisableHost(reason);
}
