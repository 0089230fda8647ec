// The plug-in's configuration dialog as the controller runs it: the host is
// held in its configuration state, the dialog is filled from the settings and
// the host's motors, and on OK the choices become the settings (saved at
// once), the host's motor directions, the spindle's and the expanded inputs'
// pins and the debug log's. The board gets them when the host ends the
// configuration, from the next tick's configuration update.
#include "DebugLog.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "ModelFeatures.h"
#include "SafeMessage.h"
#include "VersionReport.h"
#include "vexlControl.h"

namespace {

// Caption of the message boxes shown while the OK choices are applied.
constexpr const char* kOkCaption = "VEXL-Zentrel-USB PlugIn Config";
// Host build from which FlushProfile also asks the host to flush and save its profile; older
// builds get only SaveSettings.
constexpr int kProfileFlushBuild = 2914;

// The device as the dialog sees it: its type byte, -1 without a board.
int DialogDeviceType(DidazIraDevice* device) {
    // A type byte that IsKnownDeviceType rejects also counts as no board. The fill then shows no
    // PCB revision, no expanded-input or charge-pump controls, and ApplySpindleChoices skips its
    // pin checks.
    if (device == nullptr || !device->IsConnected())
        return -1;
    const int type = device->GetDeviceType();
    return IsKnownDeviceType(type) ? type : -1;
}

// Settings are turned into dialog values here, and ApplyMotorChoices turns them back. Motor 0's
// step/dir mode 1 shows as pinOut 0 and any other mode as pinOut 1. On OK, pinOut 1 gives mode 2
// to all four motors, so mode 2 goes round as 2. Direction reversal is not taken from the
// settings; BuildConfigDialogFill reads it from the host's motors.
ConfigDialogValues ValuesOf(const vexlSettings& s) {
    ConfigDialogValues v;
    v.pinOut = s.motorStepDirMode[0] == 1 ? 0 : 1;
    v.stepDirCommon = s.stepDirCom != 0 ? 1 : 0;
    // Pulse width and step polarity come per motor for as many motors as the dialog holds.
    for (size_t m = 0; m < v.motors.size(); ++m) {
        v.motors[m].pulseWidth = s.motorPulseWidth[m];
        v.motors[m].stepActiveLow = s.motorStepPolarity[m] != 0;
    }
    v.expandedInputs = s.expandedInputsMode;
    v.zoduderir = s.zoduderirMode;
    v.chargePumpFreq = s.chargePumpFreq;
    v.chargePumpOnAlways = s.chargePumpOnAlways != 0;
    v.clonedSteps = s.enableClonedSteps != 0;
    v.spindleMode = s.spindleSpeedMode;
    v.spindlePin = s.spindlePin;
    v.pwmFreq = s.pwmFreq;
    v.pwmMinDutyCycle = s.pwmMinDutyCycle;
    v.pwmActiveHigh = s.pwmPolarity != 0;
    v.maxPulseFreq = s.spindleMaxPulseFreq;
    v.rpmMode = s.spindleRPMMode;
    v.driveSpindleStatus = s.spindleDriveSpindleStatus != 0;
    v.encoderCfg = s.encoderCfg;
    v.encoderLineCnt = s.encoderLineCnt;
    v.encoderReversed = s.encoderReversed != 0;
    v.encoderTachActiveLow = s.encoderTachActiveLow != 0;
    v.jogBufferLen = s.jogBufferLen;
    v.gCodeBufferLen = s.gCodeBufferLen;
    v.startupConfigDelay = s.startupConfigDelay;
    v.motionLog = s.enableMotionDebugLog != 0;
    v.positionLog = s.enablePositionDebugLog != 0;
    v.ioLog = s.enableIODebugLog != 0;
    v.packetLog = s.enablePacketDebugLog != 0;
    v.logPacketsWhileDisabled = s.logPacketsWhileDisabled != 0;
    v.indexToLog = s.enableIndexToLog != 0;
    v.timingToLog = s.enableTimingToLog != 0;
    v.encoderInputsToLog = s.enableEncoderInputsToLog != 0;
    return v;
}

// A value the dialog handed back is taken only inside the range the
// settings accept when they are loaded; otherwise the old one stays.
int32_t InRange(const char* key, int32_t chosen, int32_t old, int32_t low, int32_t high) {
    // Both bounds are inclusive. For example, EncoderLineCnt 6000 against 1 to 5000 is logged and
    // the old count is returned; 5000 is taken.
    if (chosen >= low && chosen <= high)
        return chosen;
    vexlLog::Write(LOG_ERROR, "Config dialog %s value %d outside %d to %d, kept %d", key, chosen,
                   low, high, old);
    return old;
}

}  // namespace

// A second request while the dialog is open is dropped, so the host's configuration start and stop
// stay paired. The order is: disable the host, enter the host's configuration state, fill, run,
// apply only on OK, then leave the configuration state on OK and Cancel alike.
void vexlControl::RunConfigDialog() {
    if (m_configDialogOpen) {
        vexlLog::Write(LOG_WARNING, "Plugin Config dialog already open, request ignored");
        return;
    }
    m_configDialogOpen = true;
    vexlLog::Write(LOG_INFO, "Plugin Config dialog");
    // The host is disabled before its configuration state is entered, so nothing moves while
    // settings change.
    if (m_hostEnabled) {
        DisableHost("plugin config dialog");
        vexlLog::StatusLine(m_instanceValue, "Entering configuration, disabling Mach4");
    }
    vexlLog::ReportHostStatus("Config calling mcCntlConfigStart", mcCntlConfigStart(m_instanceValue),
                              LOG_ERROR);
    // The plan is filled while the dialog is built, and the same plan is handed to
    // ApplyConfigDialog. OK thus forces the configuration whose warning the user was shown.
    ExpandedInputCPPlan plan;
    const ConfigDialogFill fill = BuildConfigDialogFill(plan);
    ConfigDialogValues chosen = fill.values;
    // With the plug-in disabled the dialog gets no device, even if one exists.
    const bool ok = m_ui->RunConfiguration(fill, m_pluginEnabled ? m_device.get() : nullptr, &chosen);
    // Cancel leaves the settings, the host's motors, the pins and the log untouched.
    if (ok)
        ApplyConfigDialog(chosen, plan, fill.expandedInputsControls, fill.chargePumpControls);
    vexlLog::ReportHostStatus("Config calling mcCntlConfigStop", mcCntlConfigStop(m_instanceValue),
                              LOG_ERROR);
    vexlLog::Write(LOG_INFO, "Plugin Config dialog closed (%s)", ok ? "OK" : "Cancel");
    m_configDialogOpen = false;
}

ConfigDialogFill vexlControl::BuildConfigDialogFill(ExpandedInputCPPlan& plan) {
    ConfigDialogFill fill;
    fill.instance = m_instanceValue;
    fill.boxInstance = int(m_mInst);
    fill.deviceType = DialogDeviceType(m_device.get());
    fill.pcbRevision = fill.deviceType == -1 ? -1 : m_device->GetPcbRev();
    fill.deviceName = GetDeviceTypeName(fill.deviceType);
    fill.pluginEnabled = m_pluginEnabled;
    const VersionReport report = BuildVersionReport(m_instanceValue, m_device.get());
    fill.deviceInfo = {report.machBuild,     report.screenSet,         report.device,
                       report.serialNumber,  report.pluginVersion,     report.bootloaderVersion,
                       report.firmwareVersion};
    // The debug level and device come from the controller's live values, not the settings, because
    // ApplyDebugChoices may have refused a choice.
    fill.values = ValuesOf(m_settings);
    fill.values.debugLevel = m_debugLevel;
    fill.values.debugDevice = m_debugDevice;
    fill.values.deviceAddress = m_settings.deviceAddress;
    fill.addressInUse = AddressInUseText();
    // Only the direction reversal of each of the four host motors is shown. A motor whose info
    // cannot be read keeps the dirReverse already in the values and is logged.
    for (int m = 0; m < 4; ++m) {
        McMotorInfo info{};
        const int sts = mcMotorGetInfoStruct(m_instanceValue, m, &info);
        if (sts != kMcOk) {
            vexlLog::Write(LOG_ERROR,
                           "Config dialog could not read motor %d info struct, sts %d, force DIR "
                           "pol to normal",
                           m, sts);
            continue;
        }
        fill.values.motors[size_t(m)].dirReverse = info.reverse != 0;
    }

    ChargePumpSituation situation;
    bool repair = false;
    // The repair flag picks the heading: "** ERROR **" when set, "** WARNING **" otherwise. The
    // warning is shown only when the model offers expanded inputs and the plan has text.
    plan = CheckExpandedInputCP("OK", situation, repair);
    // The device type is mapped to its model; without a board, base is -1 and both control groups
    // stay off.
    const int base = fill.deviceType == -1 ? -1 : ModelOfDeviceType(fill.deviceType);
    fill.expandedInputsControls = base != -1 && ExpandedInputsAllowed(base);
    if (fill.expandedInputsControls && !plan.text.empty())
        fill.chargePumpOutputWarning = (repair ? "** ERROR **\n" : "** WARNING **\n") + plan.text;
    fill.chargePumpControls = base != -1 && HasChargePump(base);

    // The pins under the names they were registered with: a board in its
    // boot loader has its model's terminals all the same.
    for (int pin : {1, 2, 4, 5})
        if (vexlIOSig* io = m_pins.SpindlePin(m_lastDeviceType, pin))
            fill.pinWarnings[size_t(pin)] = m_pins.CheckPWMPinAssignment(*io);
    return fill;
}

void vexlControl::ApplyConfigDialog(const ConfigDialogValues& chosen,
                                    const ExpandedInputCPPlan& plan, bool expandedInputsControls,
                                    bool chargePumpControls) {
    // Every edit goes to this copy. The tick reads m_settings under m_configLock, and it sees
    // either the old settings or the whole new set, never a mix.
    vexlSettings next;
    {
        nfMutexLocker lock(m_configLock);
        next = m_settings;
    }
    // Motor choices come first: ApplyFeatureChoices reads the new motorStepDirMode[0] for the
    // VEXL-168 cloned-step case.
    ApplyMotorChoices(chosen, next);
    ApplyFeatureChoices(chosen, plan, expandedInputsControls, chargePumpControls, next);
    ApplySpindleChoices(chosen, next);

    // A non-zero encoder configuration stands only on a model and PCB revision with the encoder
    // feature; otherwise the current one stays.
    next.encoderCfg = InRange("EncoderCfg", chosen.encoderCfg, next.encoderCfg, 0, 6);
    if (next.encoderCfg != 0 && !HasEncoderFeature(m_lastDeviceType, m_pcbRev))
        next.encoderCfg = m_settings.encoderCfg;
    next.encoderLineCnt = InRange("EncoderLineCnt", chosen.encoderLineCnt, next.encoderLineCnt, 1, 5000);
    next.encoderReversed = chosen.encoderReversed ? 1 : 0;
    next.encoderTachActiveLow = chosen.encoderTachActiveLow ? 1 : 0;
    // The status windows learn from the new values whether expanded inputs and the encoder are in
    // use.
    m_ui->ConfigChangedStatusWindows(m_lastDeviceType, next.expandedInputsMode != 0,
                                     next.encoderCfg != 0);

    next.jogBufferLen = InRange("JogBufferLen", chosen.jogBufferLen, next.jogBufferLen, 100, 500);
    next.gCodeBufferLen =
        InRange("GCodeBufferLen", chosen.gCodeBufferLen, next.gCodeBufferLen, 100, 1000);
    next.startupConfigDelay =
        InRange("StartupConfigDelay", chosen.startupConfigDelay, next.startupConfigDelay, 100, 1000);
    ApplyDebugChoices(chosen, next);
    // The address is applied last, so its notice box can describe the link still in use.
    ApplyAddressChoice(chosen.deviceAddress, next);

    // The tick reads the settings under the same lock when it configures the board.
    {
        nfMutexLocker lock(m_configLock);
        m_settings = next;
    }
    // The profile is written only after the new settings are in place.
    FlushProfile();
    // The queue lengths are the motion layer's copy: the next motion takes them.
    if (m_motion)
        m_motion->SetBufferLengths(next.jogBufferLen, next.gCodeBufferLen);
}

void vexlControl::ApplyMotorChoices(const ConfigDialogValues& chosen, vexlSettings& next) {
    // A single pin-out choice sets the same step/dir mode for all four motors.
    const int mode = chosen.pinOut == 1 ? 2 : 1;
    // Step/dir common is cleared on any model that StepDirCommonAllowed rejects, whatever was
    // ticked.
    next.stepDirCom = chosen.stepDirCommon != 0 && StepDirCommonAllowed(m_lastDeviceType) ? 1 : 0;
    for (int m = 0; m < 4; ++m) {
        const ConfigDialogMotor& motor = chosen.motors[size_t(m)];
        next.motorStepDirMode[m] = mode;
        const int width = motor.pulseWidth;
        // Only 5, 10 and 20 are kept; any other width, such as 15, becomes 5.
        next.motorPulseWidth[m] = width == 5 || width == 10 || width == 20 ? width : 5;
        next.motorStepPolarity[m] = motor.stepActiveLow ? 1 : 0;
        McMotorInfo info{};
        // The host's motor info is read, only its reverse flag is changed, and it is written back.
        // A failed read skips the write for that motor. Each motor shows at most one error box,
        // and the remaining motors are still handled.
        int sts = mcMotorGetInfoStruct(m_instanceValue, m, &info);
        if (sts != kMcOk) {
            vexlLog::Write(LOG_ERROR,
                           "Config dialog 'OK' could not read motor %d info struct, sts %d, "
                           "ignoring updates",
                           m, sts);
            ShowBox("ERROR:\nUnable to update the Mach4 motor configuration structure\nfor motor #" +
                        std::to_string(m) + ", status " + std::to_string(sts) +
                        " (get), ignoring updates",
                    kOkCaption);
            continue;
        }
        info.reverse = motor.dirReverse ? 1 : 0;
        sts = mcMotorSetInfoStruct(m_instanceValue, m, &info);
        if (sts != kMcOk) {
            vexlLog::Write(LOG_ERROR,
                           "Config dialog 'OK' could not update motor %d info struct, sts %d, "
                           "ignoring updates",
                           m, sts);
            ShowBox("ERROR:\nUnable to update the Mach4 motor configuration structure\nfor motor #" +
                        std::to_string(m) + ", status " + std::to_string(sts) +
                        " (set), ignoring updates",
                    kOkCaption);
        }
    }
}

void vexlControl::ApplyFeatureChoices(const ConfigDialogValues& chosen,
                                      const ExpandedInputCPPlan& plan, bool expandedInputsControls,
                                      bool chargePumpControls, vexlSettings& next) {
    // VEXL-168 and VEXL-169 handle only cloned steps here, and the 169 never keeps them. The early
    // return leaves expanded inputs, the zoduderir mode and the charge pump as they were in the
    // copy.
    if (m_lastDeviceType == kModelVexl168 || m_lastDeviceType == kModelVexl169) {
        next.enableClonedSteps = chosen.clonedSteps && m_lastDeviceType != kModelVexl169 ? 1 : 0;
        // On the 168 with swapped step/dir (mode 2) and cloned steps, motor 3 is set back to mode
        // 1 while motors 0 to 2 keep mode 2.
        if (m_lastDeviceType == kModelVexl168 && next.enableClonedSteps &&
            next.motorStepDirMode[0] == 2) {
            vexlLog::Write(LOG_INFO, "Special case: VEXL-168, swapped step/dir and cloned step "
                                     "enabled, un-swap motor3");
            next.motorStepDirMode[3] = 1;
        }
        return;
    }
    // Controls the dialog did not fill (no board, a model without them) say
    // nothing about the settings behind them.
    if (expandedInputsControls) {
        const int32_t on = chosen.expandedInputs != 0 ? 1 : 0;
        // Pins are registered or un-registered only when the mode actually changes.
        if (on != next.expandedInputsMode) {
            vexlLog::Write(LOG_INFO, on ? "Registering Expanded Input pins"
                                        : "Un-registering Expanded Input pins");
            m_pins.SetExpandedInputsRegistered(on != 0);
        }
        next.expandedInputsMode = on;
        // While expanded inputs are on, every OK forces the plan's configuration again. Pin17's
        // first signal is passed, or -1 when Pin17 is missing or has none.
        if (on) {
            const vexlIOSig* pin17 = m_pins.Find("Pin17");
            const int32_t pin17Signal =
                pin17 != nullptr && !pin17->signals.empty() ? pin17->signals.front() : -1;
            ForceExpandedInputCPConfig(m_instanceValue, m_mInst, plan, Pin17Io(), pin17Signal);
        }
    }
    // Unlike the charge pump, the zoduderir mode is cleared, not kept, when the model or PCB
    // revision does not allow it.
    next.zoduderirMode =
        chosen.zoduderir != 0 && ZoduderirModeAllowed(m_lastDeviceType, m_pcbRev) ? 1 : 0;
    // The charge-pump settings change only when the dialog showed their controls.
    if (chargePumpControls) {
        next.chargePumpFreq =
            InRange("ChargePumpFreq", chosen.chargePumpFreq, next.chargePumpFreq, 20, 15000);
        next.chargePumpOnAlways = chosen.chargePumpOnAlways ? 1 : 0;
    }
}

void vexlControl::ApplySpindleChoices(const ConfigDialogValues& chosen, vexlSettings& next) {
    // The old pin and RPM mode are kept to decide the pin's release and claim and the zero-RPM
    // report below.
    const int32_t oldPin = next.spindlePin;
    const int32_t oldRpmMode = next.spindleRPMMode;
    // Speed modes other than 1 and 2 become 0. A pin from 1 to 5 is taken only with a speed mode;
    // otherwise the pin is 0.
    next.spindleSpeedMode =
        chosen.spindleMode == 1 || chosen.spindleMode == 2 ? chosen.spindleMode : 0;
    int32_t pin = next.spindleSpeedMode != 0 && chosen.spindlePin >= 1 && chosen.spindlePin <= 5
                      ? chosen.spindlePin
                      : 0;
    if (m_lastDeviceType == kModelVexl168 && oldPin == 5)
        vexlLog::Write(LOG_ERROR,
                       "After config dialog, VEXL-168 has PWM on output4, changed to NONE");
    // Pins the model cannot give the spindle leave it without one, and the
    // user is told. Without a board there is no model to judge by: the
    // choice stands, and the configuration scan judges it by the board
    // that comes.
    const bool board = DialogDeviceType(m_device.get()) != -1;
    // Pin 3 is refused in mode 2 or on a model without HasVEXL385, pin 4 on the VEXL-165, and pin
    // 5 on the VEXL-168. For example, pin 3 in mode 2 becomes pin 0 and shows the box.
    if (board && ((pin == 3 && (next.spindleSpeedMode == 2 || !HasVEXL385(m_lastDeviceType))) ||
                  (pin == 4 && m_lastDeviceType == kModelVexl165) ||
                  (pin == 5 && m_lastDeviceType == kModelVexl168))) {
        vexlLog::Write(LOG_WARNING,
                       "Config dialog spindle pin %d not usable in mode %d, set to NONE", pin,
                       next.spindleSpeedMode);
        ShowBox("WARNING:\nThe spindle pin chosen cannot carry the spindle speed signal on\nthe " +
                    GetDeviceTypeName(m_lastDeviceType) +
                    " in this mode.  Spindle speed control is now disabled.",
                kOkCaption);
        pin = 0;
    }
    // No pin means no speed control: mode 1 with pin 0 ends as mode 0.
    if (pin == 0)
        next.spindleSpeedMode = 0;
    next.spindlePin = pin;
    // A pin that stays the spindle's is neither given back nor claimed again.
    if (pin != oldPin) {
        if (vexlIOSig* old = m_pins.SpindlePin(m_lastDeviceType, oldPin))
            m_pins.ReleaseSpindlePin(*old);
    }
    next.pwmFreq = InRange("PWMFreq", chosen.pwmFreq, next.pwmFreq, 25, 1000);
    next.pwmMinDutyCycle =
        InRange("PWMMinDutyCycle", chosen.pwmMinDutyCycle, next.pwmMinDutyCycle, 0, 50);
    next.pwmPolarity = chosen.pwmActiveHigh ? 1 : 0;
    next.spindleMaxPulseFreq =
        InRange("SpindleMaxPulseFreq", chosen.maxPulseFreq, next.spindleMaxPulseFreq, 100, 25000);
    // RPM modes outside 1 to 4 become 0. Mode 4 needs the encoder feature, and that check is made
    // only when a board is present.
    int32_t rpmMode = chosen.rpmMode >= 1 && chosen.rpmMode <= 4 ? chosen.rpmMode : 0;
    if (rpmMode == 4 && board && !HasEncoderFeature(m_lastDeviceType, m_pcbRev))
        rpmMode = 0;
    next.spindleRPMMode = rpmMode;
    // Only a change from an enabled mode to 0 tells the host zero RPM, so its last reading does
    // not linger.
    if (oldRpmMode != 0 && rpmMode == 0) {
        vexlLog::Write(LOG_INFO, "Spindle RPM mode changed to disabled, telling Mach zero RPM");
        vexlLog::ReportHostStatus("mcSpindleSetSensorRPM() in cfg",
                                  mcSpindleSetSensorRPM(m_instanceValue, 0.0), LOG_ERROR);
    }
    next.spindleDriveSpindleStatus = chosen.driveSpindleStatus ? 1 : 0;
    if (pin != oldPin) {
        if (vexlIOSig* claimed = m_pins.SpindlePin(m_lastDeviceType, pin))
            m_pins.ClaimSpindlePin(*claimed);
    }
}

void vexlControl::ApplyDebugChoices(const ConfigDialogValues& chosen, vexlSettings& next) {
    const int level = chosen.debugLevel;
    // A debug device outside 0 to 2 keeps the current one; the level is checked only where it is
    // used.
    const int device = chosen.debugDevice >= 0 && chosen.debugDevice <= 2 ? chosen.debugDevice
                                                                          : m_debugDevice;
    // A new device means closing the log and opening it again. A level outside 0 to 7 keeps the
    // current level, and the banner is written to the new log.
    if (device != m_debugDevice) {
        vexlLog::Write(LOG_SYSTEM, "Closing debug log, changing from dev %d to %d, level %d to %d",
                       m_debugDevice, device, m_debugLevel, level);
        vexlLog::Close();
        const int newLevel = level >= 0 && level <= 7 ? level : m_debugLevel;
        vexlLog::Open(newLevel, device, m_instanceValue);
        m_debugLevel = newLevel;
        m_debugDevice = device;
        WriteBanner();
    } else if (level != m_debugLevel) {
        vexlLog::Write(LOG_SYSTEM, "Changing debug level from %d to %d", m_debugLevel, level);
        if (level < 0 || level > 7) {
            vexlLog::Write(LOG_ERROR, "New debug level of %d is invalid, ignored", level);
        } else {
            vexlLog::Write(LOG_SYSTEM, "Debug level changed from '%s' to '%s'",
                           vexlLog::LevelNameOf(m_debugLevel).c_str(),
                           vexlLog::LevelNameOf(level).c_str());
            vexlLog::SetLevel(level);
            m_debugLevel = level;
        }
    }

    // A log switched off stops now; one switched on starts with the next run.
    struct Extra {
        bool chosen;
        int32_t vexlSettings::*field;
        vexlExtraLog* log;
    };
    for (const Extra& extra : {Extra{chosen.motionLog, &vexlSettings::enableMotionDebugLog, &m_motionLog},
                               Extra{chosen.positionLog, &vexlSettings::enablePositionDebugLog, &m_positionLog},
                               Extra{chosen.ioLog, &vexlSettings::enableIODebugLog, &m_ioLog}}) {
        next.*extra.field = extra.chosen ? 1 : 0;
        if (!extra.chosen)
            extra.log->Close();
    }
    // Turning the packet log off stops the device's packet logging and closes the file at once.
    next.enablePacketDebugLog = chosen.packetLog ? 1 : 0;
    if (!chosen.packetLog) {
        vexlLog::Write(LOG_INFO, "pgd::EnablePacketLogging %s (file is %sopen)", "DISABLED",
                       m_packetLog.IsOpen() ? "" : "NOT ");
        if (m_device)
            m_device->EnablePacketLogging(false);
        m_packetLog.Close();
    }
    // Logging packets while disabled survives only together with the packet log.
    next.logPacketsWhileDisabled = chosen.packetLog && chosen.logPacketsWhileDisabled ? 1 : 0;
    next.enableIndexToLog = chosen.indexToLog ? 1 : 0;
    next.enableTimingToLog = chosen.timingToLog ? 1 : 0;
    next.enableEncoderInputsToLog = chosen.encoderInputsToLog ? 1 : 0;
    // The warning is shown on every OK while any of these three is on, not only when one is newly
    // turned on.
    if (next.enableIndexToLog || next.enableTimingToLog || next.enableEncoderInputsToLog)
        ShowBox("WARNING:\nEnabling INDEX, TIMING or ENCODER input signal information to the debug "
                "log\nMAY cause Mach4 and/or the plug-in to crash or stop responding.\n\nEnable "
                "these features ONLY under the direction of VEXL support.\n",
                kOkCaption);
    // The settings store the live level and device, which after a refused choice are still the old
    // ones.
    next.debugLevel = m_debugLevel;
    next.debugDevice = m_debugDevice;
}

// The section is written before the host flushes its profile, so the choices
// survive a crash, not only a clean shut-down.
void vexlControl::FlushProfile() {
    // The plug-in's section is always saved. The host's flush and save follow only from
    // kProfileFlushBuild on, and their statuses are only logged.
    SaveSettings();
    const int build = GetMachBuildNumber(m_instanceValue);
    if (build < kProfileFlushBuild)
        return;
    vexlLog::Write(LOG_INFO, "Config() flushing settings");
    vexlLog::ReportHostStatus("config mcProfileFlush", mcProfileFlush(m_instanceValue), LOG_ERROR);
    vexlLog::ReportHostStatus("config mcProfileSave", mcProfileSave(m_instanceValue), LOG_ERROR);
}
