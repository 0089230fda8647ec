/*
 * Turns the plug-in's spindle settings into the board's configuration packet and carries speeds
 * and RPM readings between host and board. ScanSpindleConfig writes the spindle byte's pin and
 * pulse-frequency bits along with polarity, ramps and PWM frequency. ScanSpindleRPMConfig writes
 * that byte's RPM-source bits; each scan reads the byte back from the packet first, so the other's
 * bits survive. PlanSpindleSpeed holds the speed rules that vexlSpindle::SpindleChanged applies
 * before sending a speed. UpdateSpindleSpeedToMach feeds the chosen RPM source back to the host at
 * a limited rate.
 */
#include "SpindleControl.h"

#include "DebugLog.h"
#include "HostCallReport.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "MachineBoxes.h"
#include "MachineLayout.h"
#include "ModelFeatures.h"
#include "NameTables.h"
#include "NumberText.h"
#include "StatusNames.h"
#include "StatusSnapshot.h"
#include "vexlClock.h"
#include "vexlMotion.h"

namespace {

constexpr const char* kConfig = "Config_Spindle ";
constexpr const char* kPluginCaption = "VEXL-Zentrel-USB Plug-In";
constexpr int kPinNone = 0;
// Index of "VEXL-385" in kPinNames; choosing this pin forces the PWM frequency to kVexl385PwmHz.
constexpr int kPinVexl385 = 3;
constexpr int kVexl385PwmHz = 50;
// Minimum gap between sensor-RPM reports; it is compared by unsigned subtraction, so a wrap of the
// millisecond clock still gives the elapsed time.
constexpr uint32_t kReportEveryMs = 200;

// Indexed by the pin number 0..5 that both the settings and the packet's pin bits hold.
constexpr const char* kPinNames[] = {"None",     "Pin16/Output1", "Pin14/Output2",
                                     "VEXL-385", "Pin1/Output3",  "Pin17"};
// Indexed by the RPM source 0..2 written to the packet, not by the settings' rpmMode 0..4.
constexpr const char* kSourceNames[] = {"None", "Index", "Encoder"};

std::string Vexl385Box(int deviceType) {
    return std::string("WARNING: Disabling spindle speed control.\n") + "\n" +
           "Spindle speed control is configured for VEXL-385 but the\n" + "current device (" +
           GetDeviceTypeName(deviceType) + ") does not\n" + "support this option.\n" + "\n" +
           "This warning message will appear every time you exit one of the\n" +
           "configuration dialogs, or when you start Mach4.  To get rid of this\n" +
           "warning message go to 'Configure->Plugins' and select the\n" +
           "VEXL-Zentrel-USBplug-in, then click on the 'Spindle Config' tab and\n" +
           "configure the spindle speed control for your device.";
}

std::string BadRpmModeBox(int mode) {
    return std::string("ERROR: VEXL-Zentrel-USB Internal Error.\n") + "\n" +
           "Invalid Spindle RPM mode '" + std::to_string(mode) + "', resetting to 'Disabled'\n" +
           "The plug-in will not report spindle RPM to Mach4.  To change this, go to\n" +
           "the VEXL-Zentrel-USB plug-in configuration, click on the 'Spindle Config' tab\n" +
           "and select the desired spindle RPM source.";
}

constexpr const char* kEstimateWithoutOutputBox =
    "ERROR:\n\nSpindle RPM is configured to be calculated from actual PWM\nduty cycle or Pulse "
    "Frequency, but Spindle Speed Control is disabled.\n\nTo correct this, do one of the "
    "following in the plug-in\nconfiguration dialog:\n(1) Enable the PWM Spindle Speed control, "
    "or\n(2) Enable the Pulse Frequency Spindle Speed Control, or\n(3) Change the Spindle RPM "
    "Measurement mode to something other\n    than 'Calculate ESTIMATED RPM from "
    "PWM/PulseFreq'\n\nThe VEXL-Zentrel-USB plug-in will not allow Mach to be enabled\nuntil "
    "this is corrected.";

constexpr const char* kNoIndexBox =
    "ERROR:\n\nSpindle RPM is configured to be calculated from the INDEX input.\nHowever, there "
    "is no Zentrel input pin mapped to that input.\n\nTo correct this, do one of the "
    "following:\n(1) Go to the Configure->Mach dialog, click on the 'Input Signals'\n     tab "
    "and map one of the VEXL-Zentrel-USB's input pins to the\n     Mach4 'Index' signal.  "
    "Or...\n(2) In the plug-in configuration dialog, click on the 'Spindle Config'\n     tab and "
    "change the Spindle RPM Measurement mode to something\n     other than 'Calculate RPM from "
    "the INDEX'\n\nThe VEXL-Zentrel-USB plug-in will not allow Mach to be enabled\nuntil this is "
    "corrected.";

constexpr const char* kEncoderOffBox =
    "ERROR:\n\nSpindle RPM is configured to be calculated from the encoder\ninterface. However, "
    "then encoder interface is disabled.\n\nTo correct this, go to the VEXL-Zentrel-USB plug-in "
    "configuration\ndialog and do one of the following:\n(1) Click on the 'Encoder Config' tab "
    "and enable one of the\n    encoder modes.  Or...\n(2) Click on the 'Spindle Config' tab and "
    "select a different\n    spindle RPM source.\n\nThe VEXL-Zentrel-USB plug-in will not allow "
    "Mach to be enabled\nuntil this is corrected.";

constexpr const char* kNoEncoderBox =
    "ERROR:\n\nSpindle RPM is configured to be calculated from the encoder\ninterface, but the "
    "Zentrel device does not support encoders.\n\nResetting the Encoder Mode to "
    "'Disabled'.\n\nThe plug-in will not report spindle RPM to Mach4.  To change this, go "
    "to\nthe VEXL-Zentrel-USB plug-in configuration, click on the 'Spindle Config' tab\nand "
    "select the desired spindle RPM source.";

// Seconds as the board's milliseconds, truncated and never negative.
uint32_t Milliseconds(double seconds) {
    // NaN and non-positive seconds fail `ms > 0.0` and give 0. For example, 1.2345 s gives 1234
    // ms, and values of 4294967295 ms or more saturate.
    const double ms = seconds * 1000.0;
    if (!(ms > 0.0))
        return 0;
    return ms >= 4294967295.0 ? 4294967295u : uint32_t(ms);
}

}  // namespace

std::string SpindlePinLogName(int pin) {
    if (pin >= 0 && pin < int(std::size(kPinNames)))
        return kPinNames[pin];
    return "Unknown pin " + std::to_string(pin);
}

bool ScanSpindleConfig(MINSTANCE inst, MINSTANCE boxInst, int deviceType, SpindleSettings& s,
                       DidazIraDevice& device) {
    ConfigPacket& cfg = device.Config();
    uint8_t spindle = cfg.Bytes()[proto::cfg::kSpindle];
    // With control off, the pin and pulse-frequency bits are cleared and polarity, ramps and PWM
    // frequency are zeroed; the byte's RPM-source bits are left as they were.
    if (s.speedMode == 0) {
        vexlLog::Write(LOG_INFO, "%sdisabled", kConfig);
        spindle &= uint8_t(~(proto::cfg::kSpindlePinMask | proto::cfg::kSpindlePulseFrequency));
        cfg.SetU8At(proto::cfg::kSpindle, spindle);
        cfg.SetU8At(proto::cfg::kSpindlePolarity, 0);
        cfg.SetU32At(proto::cfg::kSpindleAccelMs, 0);
        cfg.SetU32At(proto::cfg::kSpindleDecelMs, 0);
        cfg.SetU32At(proto::cfg::kPwmFrequency, 0);
        return false;
    }
    int pin = s.pin;
    // An out-of-range pin is logged and sent as none, but s.pin keeps its value, unlike the
    // VEXL-385 case below.
    if (pin < 0 || pin > 5) {
        vexlLog::Write(LOG_ERROR, "%sUnknown spindle pin %d, disabling spindle",
                       "ScanSpindleConfig: ", pin);
        pin = kPinNone;
    }
    const int model = ModelOfDeviceType(deviceType);
    // On these models the VEXL-385 pin is dropped from both the packet and the settings, and the
    // caller keeps the reset.
    if (pin == kPinVexl385 &&
        (model == kModelUnknown || model == kModelVexl151 || model == kModelVexl170)) {
        ShowMachineBox(boxInst, Vexl385Box(deviceType), "VEXL-Zentrel-USB PlugIn");
        s.pin = kPinNone;
        pin = kPinNone;
    }
    // The packet's polarity is the inverse of the setting: pwmPolarity 0 sends 1, and any other
    // value sends 0.
    const uint8_t polarity = s.pwmPolarity == 0 ? 1 : 0;
    vexlLog::Write(LOG_INFO, "%spin %d (%s) pol %d", kConfig, pin, SpindlePinLogName(pin).c_str(),
                   polarity);
    spindle = uint8_t((spindle & ~proto::cfg::kSpindlePinMask) | uint8_t(pin));
    cfg.SetU8At(proto::cfg::kSpindlePolarity, polarity);

    // The ramps come from the host's current spindle range. A failed call is only reported, so the
    // zero defaults give 0 ms ramps.
    int32_t range = 0;
    Report("ScanSpindleConfig mcSpindleGetCurrentRange", mcSpindleGetCurrentRange(inst, &range));
    double accel = 0.0, decel = 0.0;
    Report("ScanSpindleConfig mcSpindleGetAccelTime", mcSpindleGetAccelTime(inst, range, &accel));
    Report("ScanSpindleConfig mcSpindleGetDecelTime", mcSpindleGetDecelTime(inst, range, &decel));
    const uint32_t accelMs = Milliseconds(accel), decelMs = Milliseconds(decel);
    cfg.SetU32At(proto::cfg::kSpindleAccelMs, accelMs);
    cfg.SetU32At(proto::cfg::kSpindleDecelMs, decelMs);
    vexlLog::Write(LOG_INFO, "%saccel %f (%lu), decel %f (%lu)", kConfig, accel,
                   (unsigned long)accelMs, decel, (unsigned long)decelMs);

    // PWM mode clears the pulse-frequency bit; mode 2 sets it and zeroes the PWM frequency. The
    // device's pulse-frequency maximum follows the mode: 0 for PWM, the setting for pulse.
    if (s.speedMode == 1) {
        int freq = s.pwmFreq;
        vexlLog::Write(LOG_INFO, "%senable PWM, freq %d", kConfig, freq);
        if (pin == kPinVexl385) {
            freq = kVexl385PwmHz;
            vexlLog::Write(LOG_INFO, "%sassigned to VEXL-385, overriding PWM freq to %d", kConfig,
                           freq);
        }
        spindle &= uint8_t(~proto::cfg::kSpindlePulseFrequency);
        // A negative frequency setting is sent as 0.
        cfg.SetU32At(proto::cfg::kPwmFrequency, uint32_t(freq < 0 ? 0 : freq));
        device.SetSpindleMaxPulseFreq(0.0);
    } else if (s.speedMode == 2) {
        vexlLog::Write(LOG_INFO, "%senable PULSEFREQ, max pulse freq %f", kConfig,
                       double(s.maxPulseFreq));
        device.SetSpindleMaxPulseFreq(double(s.maxPulseFreq));
        spindle |= proto::cfg::kSpindlePulseFrequency;
        cfg.SetU32At(proto::cfg::kPwmFrequency, 0);
    }
    cfg.SetU8At(proto::cfg::kSpindle, spindle);
    // This scan always returns false; problems here disable the pin rather than block the machine.
    return false;
}

bool ScanSpindleRPMConfig(MINSTANCE boxInst, int deviceType, int pcbRevision, SpindleSettings& s,
                          DidazIraDevice& device) {
    bool error = false;
    int source = 0;
    // Read once up front; only rpmMode 3 uses it.
    const bool indexMapped = device.SignalRoleMask(proto::map::kRoleIndex) != 0;
    // Modes 0 and 1 send source 0 and never fail. Mode 2 (estimate from the output) also sends 0,
    // but fails without a spindle pin. Mode 3 sends the index source when an input is mapped to
    // the index role. Mode 4 sends the encoder source when the board has encoders and encoderMode
    // is 1..6.
    switch (s.rpmMode) {
    case 0:
    case 1:
        break;
    case 2:
        if (s.pin == kPinNone) {
            ShowMachineBox(boxInst, kEstimateWithoutOutputBox, kPluginCaption);
            error = true;
        }
        break;
    case 3:
        if (indexMapped) {
            source = 1;
        } else {
            ShowMachineBox(boxInst, kNoIndexBox, kPluginCaption);
            error = true;
        }
        break;
    case 4:
        if (!HasEncoderFeature(deviceType, pcbRevision)) {
            ShowMachineBox(boxInst, kNoEncoderBox, kPluginCaption);
            // A board without encoders resets the mode to 0 and shows a box, but returns no error.
            s.rpmMode = 0;
        } else if (s.encoderMode >= 1 && s.encoderMode <= 6) {
            source = 2;
        } else {
            ShowMachineBox(boxInst, kEncoderOffBox, kPluginCaption);
            error = true;
        }
        break;
    default:
        // An unknown mode is likewise reset to 0 in the caller's settings, without an error.
        ShowMachineBox(boxInst, BadRpmModeBox(s.rpmMode), kPluginCaption);
        s.rpmMode = 0;
        break;
    }
    vexlLog::Write(LOG_INFO, "%sRPM Mode %d (%s)", kConfig, source, kSourceNames[source]);
    ConfigPacket& cfg = device.Config();
    const uint8_t spindle = cfg.Bytes()[proto::cfg::kSpindle];
    // Only the RPM-source field changes. For example, source 2 is shifted by
    // kSpindleRpmSourceShift under kSpindleRpmSourceMask, and the pin and pulse bits from
    // ScanSpindleConfig are kept.
    cfg.SetU8At(proto::cfg::kSpindle,
                uint8_t((spindle & ~proto::cfg::kSpindleRpmSourceMask) |
                        uint8_t(source << proto::cfg::kSpindleRpmSourceShift)));
    return error;
}

SpindleSpeedPlan PlanSpindleSpeed(bool running, double commanded, double maxRpm,
                                  const SpindleSettings& s) {
    SpindleSpeedPlan plan;
    // A stopped spindle plans 0 RPM. With speed control off, the commanded value is returned
    // without any clamp.
    plan.rpm = running ? commanded : 0.0;
    if (s.speedMode == 0)
        return plan;
    // A zero maximum fails even when the spindle is stopped, because it is checked before any
    // other rule.
    if (maxRpm == 0.0) {
        plan.failText = "Spindle max RPM is zero, cannot run spindle";
        plan.failReason = "Spindle max RPM=0";
        return plan;
    }
    if (plan.rpm > maxRpm) {
        plan.warnings.push_back("Spindle speed " + NumberText(plan.rpm) + " reset to max " +
                                NumberText(maxRpm) + " RPM");
        plan.rpm = maxRpm;
    }
    if (s.speedMode == 1) {
        // The minimum is the duty percentage of maxRpm, rounded half up. For example, 5% of 24000
        // is 1200; 7% of 1234 is 86.38, plus 0.5 truncates to 86.
        const int32_t minimum = int32_t(double(s.pwmMinDutyCycle) * maxRpm / 100.0 + 0.5);
        // Only nonzero speeds below the minimum are raised, so 0 still stops the spindle.
        if (plan.rpm > 0.0 && plan.rpm < double(minimum)) {
            plan.warnings.push_back("Spindle speed " + NumberText(plan.rpm) +
                                    " RPM bumped to min PWM duty cycle (" +
                                    std::to_string(s.pwmMinDutyCycle) + "%, " +
                                    std::to_string(minimum) + " RPM)");
            plan.rpm = double(minimum);
        }
    }
    return plan;
}

vexlSpindle::vexlSpindle(MINSTANCE inst, DidazIraDevice& device, MotionHost& host,
                         const vexlClock& clock)
    : m_inst(inst), m_device(device), m_host(host), m_clock(clock) {}

void vexlSpindle::SpindleChanged(bool running, const SpindleSettings& s) {
    // The running state reaches the device before any host read, so it is set even when a read
    // below fails.
    m_device.SetSpindleRunning(running);
    // Every failure puts the text on the host's status line and disables the machine with the
    // given reason.
    auto fail = [&](const std::string& text, const std::string& reason) {
        vexlLog::StatusLine(m_inst, text);
        m_host.DisableMachine(reason);
    };
    double rpm = 0.0;
    int sts = mcSpindleGetCommandRPM(m_inst, &rpm);
    if (sts != kMcOk) {
        Report("mcSpindleGetCommandRPM", sts);
        fail("Unable to read commanded spindle speed", "Unable to read commanded spindle speed");
        return;
    }
    int32_t range = 0;
    sts = mcSpindleGetCurrentRange(m_inst, &range);
    if (sts != kMcOk) {
        Report("mcSpindleGetCurrentRange", sts);
        fail("Unable to read current spindle range", "mcSpindleGetCurrentRange error");
        return;
    }
    double maxRpm = 0.0;
    sts = mcSpindleGetMaxRPM(m_inst, range, &maxRpm);
    if (sts != kMcOk) {
        Report("mcSpindleGetMaxRPM", sts);
        fail("Unable to read max spindle RPM", "mcSpindleGetMaxRPM error");
        return;
    }
    const SpindleSpeedPlan plan = PlanSpindleSpeed(running, rpm, maxRpm, s);
    // A failed plan returns before the device is sent any speed.
    if (!plan.failText.empty()) {
        fail(plan.failText, plan.failReason);
        return;
    }
    for (const std::string& text : plan.warnings) {
        vexlLog::WriteText(text, LOG_WARNING);
        vexlLog::StatusLine(m_inst, text);
    }
    rpm = plan.rpm;
    // The clamped RPM is sent together with the range's maximum; a device error disables the
    // machine.
    sts = m_device.Spindle_SetSpeed(rpm, maxRpm);
    if (sts != 0) {
        const std::string text = "Spindle speed failed for RPM " + NumberText(rpm) +
                                 ", max RPM " + NumberText(maxRpm) + ", " + DeviceStatusName(sts);
        vexlLog::WriteText(text, LOG_ERROR);
        fail(text, "Can't set spindle speed");
    }
}

void vexlSpindle::UpdateSpindleSpeedToMach(const StatusSnapshot& status, int32_t& rpmMode) {
    const uint32_t now = m_clock.NowMs();
    // The first call always acts. After that, calls are skipped until 200 ms have passed since the
    // last act, counting acts that only reset a bad mode.
    if (m_reported && now - m_lastReport < kReportEveryMs)
        return;
    m_reported = true;
    m_lastReport = now;
    if (rpmMode > 4 || rpmMode < 0) {
        vexlLog::Write(LOG_ERROR, "UpdateSpindleSpeedToMach() bad mode %d, setting to NONE",
                       rpmMode);
        rpmMode = 0;
        return;
    }
    if (rpmMode == 0)
        return;
    double rpm = 0.0;
    // Mode 1 echoes the commanded RPM, or -1 if it cannot be read. Mode 2 uses the device's
    // estimate. Modes 3 and 4 use the board's measured spindleRpm, or 0 without a valid status.
    if (rpmMode == 1) {
        const int sts = mcSpindleGetCommandRPM(m_inst, &rpm);
        if (sts != kMcOk) {
            Report("UpdateSS mcSpindleGetCommandRPM", sts);
            rpm = -1.0;
        }
    } else if (rpmMode == 2) {
        rpm = m_device.EstimatedSpindleRpm(status);
    } else {
        rpm = status.valid ? double(status.spindleRpm) : 0.0;
    }
    // Sent in every mode 1..4, even after a failed read; a failure in the call itself is only
    // reported.
    Report("mcSpindleSetSensorRPM()", mcSpindleSetSensorRPM(m_inst, rpm));
}
