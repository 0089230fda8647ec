// The scan of the host's signal mapping: which host signals the user has put
// on our pins. It rebuilds the pins' signal lists, the log flags and the
// board's signal map, and sends the map.
#include <cstring>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "ModelFeatures.h"
#include "NameTables.h"
#include "SafeMessage.h"
#include "Settings.h"
#include "StatusNames.h"
#include "vexlPinIO.h"

namespace {

// Prefix put in front of every log line the scan writes, including those from ReadSignal.
constexpr const char* kScan = "ScanIOSignalMapping: ";
constexpr const char* kScanCaption = "VEXL-Zentrel-USB Configuration Scan";
// The log flags of this signal and kSignalTiming follow the settings; an input pin carrying this
// signal also becomes m_indexPin.
constexpr int32_t kSignalIndex = 162;
constexpr int32_t kSignalTiming = 168;
// Inputs are scanned from 1 to this signal, and outputs from kFirstOutputSignal to
// kLastOutputSignal, both inclusive.
constexpr int32_t kLastInputSignal = 207;
constexpr int32_t kFirstOutputSignal = 1000;
constexpr int32_t kLastOutputSignal = 1169;
// The two charge pump signals map to channels 0 and 1 by subtracting kChargePump1.
constexpr int32_t kChargePump1 = 1138;
constexpr int32_t kChargePump2 = 1139;
// A pin is an encoder channel only when its input mask equals one of these exactly, so a mask such
// as 0x60 does not count.
constexpr uint32_t kEncoderChannelA = 0x20;
constexpr uint32_t kEncoderChannelB = 0x40;

// The board's role of a host input signal, or -1.
int MapRoleOf(int32_t signal) {
    // Each motor has three signal groups, giving roles 3m, 3m+1 and 3m+2; for example, signal 130
    // is 129+1, so motor 1 gives role 4.
    for (int motor = 0; motor < 4; ++motor) {
        if (signal == 97 + motor)
            return 3 * motor;
        if (signal == 129 + motor)
            return 3 * motor + 1;
        if (signal == 65 + motor)
            return 3 * motor + 2;
    }
    // The eight signals 161..168 take consecutive roles from kRoleProbe, so 162 gives
    // kRoleProbe+1.
    if (signal >= 161 && signal <= 168)
        return proto::map::kRoleProbe + (signal - 161);
    return -1;
}

// The box text used when a pin refuses a signal, with kind being "input" or "output".
std::string InternalErrorText(const char* kind) {
    return std::string("INTERNAL ERROR:\n\nUnknown internal error mapping ") + kind +
           " signals to the VEXL-Zentrel-USB\nPlease contact VEXL support for assistance";
}

// The host's view of one signal; false (and logged) when it cannot be had.
bool ReadSignal(MINSTANCE inst, int32_t signal, const char* prefix, McSignalInfo& info) {
    HMCSIG handle = 0;
    int sts = mcSignalGetHandle(inst, signal, &handle);
    if (sts != kMcOk) {
        vexlLog::Write(LOG_ERROR, "%serror %d (%s) getting handle for sig %d (%s)", prefix, sts,
                       HostStatusName(sts).c_str(), signal, SignalName(signal).c_str());
        return false;
    }
    // The struct starts zeroed for every read, so nothing carries over from an earlier signal.
    info = McSignalInfo{};
    sts = mcSignalGetInfoStruct(handle, &info);
    if (sts != kMcOk) {
        vexlLog::Write(LOG_ERROR, "%serror %d (%s) getting info for sig %d (%s)", prefix, sts,
                       HostStatusName(sts).c_str(), signal, SignalName(signal).c_str());
        return false;
    }
    return true;
}

}  // namespace

// Signals outside 0..kLoggedSignals-1, negative ones included, share the one slot after the
// per-signal flags, so the array holds kLoggedSignals+1 entries.
bool vexlPinIO::SignalLogged(int32_t signal) const {
    if (signal >= 0 && signal < kLoggedSignals)
        return m_logFlags[size_t(signal)];
    return m_logFlags[kLoggedSignals];
}

void vexlPinIO::SetLogFlag(int32_t signal, bool on) {
    if (signal >= 0 && signal < kLoggedSignals)
        m_logFlags[size_t(signal)] = on;
    else
        m_logFlags[kLoggedSignals] = on;
}

// Every signal is logged by default; only the index and timing signals follow the settings here,
// and ScanInputs later turns off encoder channels.
void vexlPinIO::ResetLogFlags(const vexlSettings& settings) {
    for (auto& flag : m_logFlags)
        flag = true;
    SetLogFlag(kSignalIndex, settings.enableIndexToLog != 0);
    SetLogFlag(kSignalTiming, settings.enableTimingToLog != 0);
}

bool vexlPinIO::EncoderChannel(const vexlIOSig& pin) const {
    return pin.inputMask == kEncoderChannelA || pin.inputMask == kEncoderChannelB;
}

// Under the lock, the scan resets the flags, empties every pin's signal list and the board's map,
// then rebuilds them; the lists must be cleared first because AddSig accumulates. Returns true on
// any configuration error.
bool vexlPinIO::ScanIOSignalMapping(int deviceType, int pcbRevision, const vexlSettings& settings) {
    bool configError = false;
    std::vector<std::string> boxes;
    {
        nfMutexLocker lock(m_ioMapLock);
        ResetLogFlags(settings);
        for (auto* map : {&m_inputMap, &m_outputMap}) {
            for (auto& entry : *map)
                entry.second->signals.clear();
        }
        if (m_device != nullptr)
            m_device->IOSignalMap_Clear();
        m_chargePumpMask = 0;
        // The encoder is quiet only when the model has an encoder, it is configured, and its
        // logging is off; ScanInputs reads this, so it must be set first.
        m_encoderQuiet = HasEncoderFeature(deviceType, pcbRevision) && settings.encoderCfg != 0 &&
                         settings.enableEncoderInputsToLog == 0;
        ScanInputs(configError, boxes);
        ScanOutputs(configError, boxes);
        // Reset first so that no pin from an earlier scan survives; it stays null when no input
        // pin carries the index signal.
        m_indexPin = nullptr;
        for (auto& entry : m_inputMap) {
            if (entry.second->Carries(kSignalIndex)) {
                m_indexPin = entry.second;
                break;
            }
        }
    }
    // The map is sent outside the lock, and only to a connected board.
    if (m_device != nullptr && m_device->IsConnected()) {
        int sts = m_device->IOSignalMap_Update();
        if (sts != 0) {
            // A board without its map knows no e-stop, limit or probe input:
            // it must not be enabled.
            vexlLog::Write(LOG_ERROR, "PGD::IOSignalMap_Update() failed, sts %d (%s)", sts,
                           PacketStatusName(sts).c_str());
            vexlLog::StatusLine(m_inst, "Device refused its signal map ('" +
                                                 PacketStatusName(sts) + "'), Mach cannot be enabled");
            configError = true;
        }
    }
    // Shown after the lock is released: a box waits for the user.
    for (const std::string& text : boxes) {
        safeWxMessageBox box(m_boxInst, wxString::FromUTF8(text.c_str()), kScanCaption);
        box.Display();
    }
    // True when any pin refused a signal or the board refused its map.
    return configError;
}

void vexlPinIO::ScanInputs(bool& configError, std::vector<std::string>& boxes) {
    for (int32_t signal = 1; signal <= kLastInputSignal; ++signal) {
        McSignalInfo info;
        // Disabled signals are skipped without a log line; read failures have already been logged
        // by ReadSignal.
        if (!ReadSignal(m_inst, signal, kScan, info) || info.enabled == 0)
            continue;
        const std::string name = SignalName(signal);
        auto found = m_inputMap.find(info.mappedIo);
        // A mappedIo of 0 means no pin; a handle that is not one of our pins also gives null,
        // which is logged as UNKNOWN with sigcnt -999.
        vexlIOSig* pin = info.mappedIo != 0 && found != m_inputMap.end() ? found->second : nullptr;
        if (pin != nullptr) {
            // Signals 183..185 are still added to the pin and given a role; the user is only
            // warned that probing ignores them.
            if (signal >= 183 && signal <= 185) {
                vexlLog::Write(LOG_WARNING, "%ssig %d (%s) assigned to %s, ignored for PROBE functions",
                               kScan, signal, name.c_str(), pin->shortName.c_str());
                boxes.push_back("WARNING:\nMach4 signal \"" + name +
                                "\" is assigned to VEXL-Zentrel-USB input \"" + pin->shortName +
                                "\".\nThe VEXL-Zentrel-USB plug-in does not support this Mach4 "
                                "signal\nfor PROBE operations and this input will be ignored by "
                                "the plug-in\nand the VEXL-Zentrel-USB device during any PROBE "
                                "operation.\n");
            }
            // When AddSig refuses, the signal gets no role and no log flag change, and the scan
            // reports a configuration error.
            if (pin->AddSig(signal)) {
                int role = MapRoleOf(signal);
                if (role >= 0 && m_device != nullptr)
                    m_device->IOSignalMap_SetRole(role, pin->inputMask, info.activeLow == 0);
                if (EncoderChannel(*pin) && m_encoderQuiet) {
                    vexlLog::Write(LOG_INFO, "%sdisabling debug log msgs for ISIG %d (%s) mask 0x%x",
                                   kScan, signal, name.c_str(), pin->inputMask);
                    // Only this signal's log flag is switched off; other signals on the same pin
                    // keep theirs.
                    SetLogFlag(signal, false);
                }
            } else {
                boxes.push_back(InternalErrorText("input"));
                configError = true;
            }
        }
        // Written for every enabled signal, whether or not it landed on one of our pins.
        vexlLog::Write(LOG_DEBUG,
                       "%ssig %d (%s) enabled, ActiveLow=%d, IOhandle=%lu (%s), sigcnt %d, mask 0x%x",
                       kScan, signal, name.c_str(), int(info.activeLow),
                       (unsigned long)uint32_t(info.mappedIo),
                       pin ? pin->shortName.c_str() : "UNKNOWN",
                       pin ? int(pin->signals.size()) : -999, pin ? pin->inputMask : 0u);
    }
}

void vexlPinIO::ScanOutputs(bool& configError, std::vector<std::string>& boxes) {
    for (int32_t signal = kFirstOutputSignal; signal <= kLastOutputSignal; ++signal) {
        McSignalInfo info;
        if (!ReadSignal(m_inst, signal, kScan, info) || info.enabled == 0)
            continue;
        const std::string name = SignalName(signal);
        auto found = m_outputMap.find(info.mappedIo);
        vexlIOSig* pin = info.mappedIo != 0 && found != m_outputMap.end() ? found->second : nullptr;
        if (pin != nullptr) {
            if (pin->AddSig(signal)) {
                // Both charge pump pins add their masks: pins with masks 0x1 and 0x4 give
                // m_chargePumpMask 0x5.
                if (signal == kChargePump1 || signal == kChargePump2) {
                    if (m_device != nullptr)
                        m_device->IOSignalMap_SetChargePump(signal - kChargePump1, pin->outputMask,
                                                            info.activeLow == 0);
                    vexlLog::Write(LOG_DEBUG,
                                   "%ssaving charge pump output mask 0x%x for '%s', LED index %d",
                                   kScan, pin->outputMask, pin->shortName.c_str(), pin->ledIndex);
                    m_chargePumpMask |= pin->outputMask;
                }
            } else {
                boxes.push_back(InternalErrorText("output"));
                configError = true;
            }
        }
        vexlLog::Write(LOG_DEBUG, "%ssig %d ('%s') enabled, ActiveLow=%d, IOhandle=%lu (%s), mask 0x%x",
                       kScan, signal, name.c_str(), int(info.activeLow),
                       (unsigned long)uint32_t(info.mappedIo),
                       pin ? pin->shortName.c_str() : "UNKNOWN", pin ? pin->outputMask : 0u);
    }
}
