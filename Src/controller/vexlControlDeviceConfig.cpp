// The board's configuration packet rebuilt from the settings and the host's
// machine description on every configuration scan, checked, and sent.
#include <cstring>

#include <wx/defs.h>

#include "ChargePumpPlan.h"
#include "CommTimeoutsRepair.h"
#include "DebugLog.h"
#include "FieldText.h"
#include "DidazIraDevice.h"
#include "MachineScans.h"
#include "NameTables.h"
#include "SafeMessage.h"
#include "StatusNames.h"
#include "vexlControl.h"
#include "vexlMachIOSig.h"

namespace {

constexpr const char* kPrefix = "ScanDeviceConfig: ";
// Used twice: as the fix button's label in the dialog, and passed into the plan so its text can
// name the same button.
constexpr const char* kFixLabel = "Fix this automatically";
constexpr const char* kManualLabel = "I will fix this manually";


// Copies the per-motor step/dir mode, step polarity and pulse width of motors 0 to 3 into the form
// that ScanMotorCfg takes.
MotorOutputSettings MotorSettingsOf(const vexlSettings& s) {
    MotorOutputSettings m;
    for (int i = 0; i < 4; ++i) {
        m.stepDirMode[size_t(i)] = s.motorStepDirMode[i];
        m.stepPolarity[size_t(i)] = s.motorStepPolarity[i];
        m.pulseWidthUs[size_t(i)] = s.motorPulseWidth[i];
    }
    return m;
}

// Owner is the mapped IO's device, and only while the signal has an IO mapped. So an unmapped
// signal is neither assigned nor ours. A zero pin17Io never counts as Pin17, even when mappedIo is
// also zero.
ChargePumpFacts FactsOf(const vexlMachIOSig& sig, HMCDEV ourDevice, HMCIO pin17Io) {
    ChargePumpFacts f;
    f.haveHandle = sig.handle != 0;
    f.name = SignalName(sig.signal);
    f.enabled = sig.signalInfo.enabled != 0;
    const HMCDEV owner = sig.signalInfo.mappedIo != 0 ? sig.ioInfo.device : 0;
    f.assigned = owner != 0;
    f.ours = owner != 0 && owner == ourDevice;
    f.onPin17 = pin17Io != 0 && sig.signalInfo.mappedIo == pin17Io;
    f.ioName = FieldText(sig.ioInfo.name);
    f.deviceName = FieldText(sig.deviceInfo.name);
    return f;
}

}  // namespace

// Resets the packet and then lets each step write its part. Any step that reports an error makes
// the result true, and later steps never clear it. Motor and axis fields are written only while
// this plugin is the motion device. The packet is sent even when a step failed.
bool vexlControl::ScanDeviceConfig(vexlSettings& settings) {
    m_device->Config_Reset();
    bool error = false;
    if (m_motionDeviceActive) {
        error =
            ScanMotorCfg(m_instanceValue, m_mInst, MotorSettingsOf(settings), m_device->Config());
        // The axes lock is held across both the axis scan and handing the axes' motor masters to
        // the motion side, until the end of the block.
        nfMutexLocker lock(m_axesLock);
        if (ScanAxisConfig(m_instanceValue, *m_device, m_axes))
            error = true;
        if (m_motion)
            m_motion->SetMotorMasters(AxisMotorMasters(m_axes));
    }
    ConfigureFeatures(settings);
    if (ScanSpindleAndEncoder(settings))
        error = true;
    if (ConfigureTimeouts(settings))
        error = true;
    // The charge-pump check runs only in expanded inputs mode, and it may show a dialog.
    if (settings.expandedInputsMode && CheckExpandedInputsChargePump(settings))
        error = true;
    ConfigPacket& cfg = m_device->Config();
    // The settings are truncated to 16 bits: a restart delay of 70000 is sent as 4464.
    cfg.SetU16At(proto::cfg::kRestartOutDelay, uint16_t(settings.restartOutDelay));
    cfg.SetU16At(proto::cfg::kRestartOutDuration, uint16_t(settings.restartOutDuration));
    const int sts = m_device->Config_Update();
    // What the output lamps read of the configuration the board now has.
    for (int m = 0; m < 4; ++m)
        m_outputConfig.stepDirMode[size_t(m)] = cfg.StepDirMode(m);
    m_outputConfig.expandedInputs = cfg.HasFeature(proto::cfg::kFeatureExpandedInputs);
    m_outputConfig.cpFreqDisabled = cfg.U32At(proto::cfg::kChargePumpDisabledHz);
    // A failed send returns true whatever the earlier steps reported.
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "%serror %d (%s) sending cfg to device", kPrefix, sts,
                       DeviceStatusName(sts).c_str());
        vexlLog::StatusLine(m_instanceValue,
                            "Unable to configure device, error '" + DeviceStatusName(sts) + "'");
        return true;
    }
    return error;
}

// Copies a value the scan changed into the live settings only if the live value still equals the
// pre-scan value. For example, bumpTimeout before 50, after 100, live 50 becomes 100. A live value
// of 75, set meanwhile, stays 75.
void vexlControl::KeepScanResets(const vexlSettings& before, const vexlSettings& after) {
    nfMutexLocker lock(m_configLock);
    auto keep = [](int32_t& now, int32_t was, int32_t scanned) {
        if (scanned != was && now == was)
            now = scanned;
    };
    keep(m_settings.spindlePin, before.spindlePin, after.spindlePin);
    keep(m_settings.spindleRPMMode, before.spindleRPMMode, after.spindleRPMMode);
    keep(m_settings.encoderCfg, before.encoderCfg, after.encoderCfg);
    keep(m_settings.bumpTimeout, before.bumpTimeout, after.bumpTimeout);
    keep(m_settings.packetTimeout, before.packetTimeout, after.packetTimeout);
}

void vexlControl::ConfigureFeatures(const vexlSettings& settings) {
    ConfigPacket& cfg = m_device->Config();
    const bool expanded = settings.expandedInputsMode != 0;
    vexlLog::Write(LOG_INFO, "Config %s mode %sable", "ExpandedInputs", expanded ? "En" : "Dis");
    // Written on every scan, so switching a mode off clears its feature bit rather than leaving
    // the last state.
    cfg.SetFeature(proto::cfg::kFeatureExpandedInputs, expanded);
    const bool probe = settings.zoduderirMode != 0;
    vexlLog::Write(LOG_INFO, "Config %s mode %sable", "Zoduderir", probe ? "En" : "Dis");
    cfg.SetFeature(proto::cfg::kFeatureProbePin15, probe);
    // Common step/dir goes through the device call rather than straight into the packet.
    m_device->Config_StepDirCommon(settings.stepDirCom != 0);
    vexlLog::Write(LOG_INFO, "%sfreq %d", "Config_ChargePump ", settings.chargePumpFreq);
    cfg.SetU32At(proto::cfg::kChargePumpHz, uint32_t(settings.chargePumpFreq));
    // The disabled-state charge-pump frequency is zeroed on each scan. The lamps later read it
    // back from the packet.
    cfg.SetU32At(proto::cfg::kChargePumpDisabledHz, 0);
    vexlLog::Write(LOG_INFO, "%son always %d", "Config_ChargePump ", settings.chargePumpOnAlways);
    m_device->SetChargePumpOnAlways(settings.chargePumpOnAlways != 0);
    const bool cloned = settings.enableClonedSteps != 0;
    vexlLog::Write(LOG_INFO, "Config %s mode %sable", "EnableClonedSteps", cloned ? "En" : "Dis");
    // The packet's feature bit is inverted: it is set when cloned steps are off.
    cfg.SetFeature(proto::cfg::kFeatureNoClonedSteps, !cloned);
}

// Valid timeouts go into the packet; invalid ones are offered for repair.
bool vexlControl::ConfigureTimeouts(vexlSettings& s) {
    // CheckCommTimeouts may rewrite the values in place. They are written back into the settings
    // so that KeepScanResets can carry the repair over.
    CommTimeouts timeouts{s.bumpTimeout, s.packetTimeout};
    const bool error = CheckCommTimeouts(int(m_mInst), timeouts, m_configuredTimeouts);
    s.bumpTimeout = timeouts.bumpMs;
    s.packetTimeout = timeouts.packetMs;
    // Only a clean check puts m_configuredTimeouts into the packet, each cut to 16 bits.
    if (!error) {
        ConfigPacket& cfg = m_device->Config();
        cfg.SetU16At(proto::cfg::kPacketTimeout, uint16_t(m_configuredTimeouts.packetMs));
        cfg.SetU16At(proto::cfg::kBumpTimeout, uint16_t(m_configuredTimeouts.bumpMs));
    }
    return error;
}

// The host's charge-pump mapping as it stands and what expanded inputs
// need of it; `repair` tells whether the machine must stay disabled as it is.
ExpandedInputCPPlan vexlControl::CheckExpandedInputCP(const std::string& fixLabel,
                                                      ChargePumpSituation& situation,
                                                      bool& repair) {
    // Without a Pin17 entry, the pin reports signal -1, the name "Pin17" and IO handle 0.
    vexlIOSig* pin17 = m_pins.Find("Pin17");
    situation = ChargePumpSituation{};
    // Only the first signal mapped to Pin17 is looked at.
    situation.pin17Signal = pin17 != nullptr && !pin17->signals.empty() ? pin17->signals[0] : -1;
    situation.pin17SignalName = SignalName(situation.pin17Signal);
    situation.pinName = pin17 != nullptr ? pin17->shortName : "Pin17";
    const HMCIO pin17Io = pin17 != nullptr ? pin17->handle : 0;
    const vexlMachIOSig cp1(m_instanceValue, kSigChargePump1);
    const vexlMachIOSig cp2(m_instanceValue, kSigChargePump2);
    situation.cp1 = FactsOf(cp1, m_deviceHandle, pin17Io);
    situation.cp2 = FactsOf(cp2, m_deviceHandle, pin17Io);
    ExpandedInputCPPlan plan = PlanExpandedInputCP(situation, fixLabel);
    const bool pin17IsPump =
        situation.pin17Signal == kSigChargePump1 || situation.pin17Signal == kSigChargePump2;
    // No repair is needed only when Pin17 already carries charge pump 1 or 2 and the plan asks for
    // no unmapping or remapping. Any planned step, or a non-pump signal on Pin17, needs repair.
    repair = !(pin17IsPump && !plan.unmapPin17Signal && !plan.unmapCP1 && !plan.mapCP1ToPin17 &&
               !plan.unmapCP2 && !plan.mapCP2ToPin17);
    return plan;
}

HMCIO vexlControl::Pin17Io() {
    vexlIOSig* pin17 = m_pins.Find("Pin17");
    return pin17 != nullptr ? pin17->handle : 0;
}

// Expanded inputs need a charge pump of ours on Pin17; true when the
// machine must stay disabled.
bool vexlControl::CheckExpandedInputsChargePump(const vexlSettings& settings) {
    ChargePumpSituation situation;
    bool repair = false;
    const ExpandedInputCPPlan plan = CheckExpandedInputCP(kFixLabel, situation, repair);
    if (!repair)
        return false;
    // Looked up again because the forced configuration needs the pin's IO handle.
    const HMCIO pin17Io = Pin17Io();
    const bool pin17IsPump =
        situation.pin17Signal == kSigChargePump1 || situation.pin17Signal == kSigChargePump2;
    vexlLog::Write(LOG_INFO,
                   pin17IsPump ? "%sExpInputsMode Pin17 assigned to %d (%s) but need cfg"
                               : "%sExpInputsMode but Pin17 assigned to %d (%s)",
                   kPrefix, situation.pin17Signal, situation.pin17SignalName.c_str());
    const std::string plugin = "VEXL-Zentrel-USB";
    std::string extended = plan.text + "\n" + "\n";
    // When the plan cannot fix the mapping, the text only tells the user how to change it in the
    // host.
    if (plan.cannotFix) {
        extended += "The " + plugin + " Plug-In is unable to automatically change the\n" +
                    "Mach4 output signal configuration to support Expanded Inputs mode.\n" + "\n" +
                    "Please go to the 'Configure' menu and select 'Mach4...', then click\n" +
                    "on the 'Output Signals' tab and configure one of the charge pump\n" +
                    "signals so that it is assigned to the " + plugin + " " + situation.pinName +
                    " signal.\n" + "\n" + "The " + plugin +
                    " plug-in will not allow Mach4 to be enabled\n" + "until this is corrected.";
    } else {
        extended += std::string("Or click on '") + kManualLabel +
                    "' to leave the current configuration unchanged and\n" +
                    "allow you to correct the charge pump configuration yourself.  If you choose to\n" +
                    "fix the charge pump configuration yourself, note that the VEXL-Zentrel-USB\n" +
                    "plug-in will not allow Mach4 to be enabled until you correct this.";
    }
    safeWxMessageDialog dialog(
        int(m_mInst),
        wxString::FromUTF8(("The " + plugin + " has 'VEXL-390 Expanded Inputs Mode' enabled.\n" +
                            "However, the charge pump is not configured properly for this mode.\n")
                               .c_str()),
        "VEXL-Zentrel-USB Charge Pump Configuration", plan.cannotFix ? 0x8104 : 0x8114);
    dialog.SetExtendedMessage(wxString::FromUTF8(extended.c_str()));
    // With cannotFix there is only the manual button. Otherwise OK carries the fix label and
    // Cancel the manual one.
    if (plan.cannotFix)
        dialog.SetOKLabel(kManualLabel);
    else
        dialog.SetOKCancelLabels(kFixLabel, kManualLabel);
    const int answer = dialog.Display();
    // Staying disabled is the result when nothing can be fixed or the user chose the manual label.
    // Only the fix button returns wxID_OK.
    if (plan.cannotFix || answer != wxID_OK)
        return true;
    // After forcing the charge-pump mapping, the IO mapping is scanned again. That scan's result
    // becomes this check's result, so the machine stays disabled only if the re-scan reports an
    // error.
    ForceExpandedInputCPConfig(m_instanceValue, m_mInst, plan, pin17Io, situation.pin17Signal);
    vexlLog::Write(LOG_INFO, "Re-scanning IO mapping after force CP cfg");
    return m_pins.ScanIOSignalMapping(ModelOfDeviceType(m_device->GetDeviceType()),
                                      m_device->GetPcbRev(), settings);
}
