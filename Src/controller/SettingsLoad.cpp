// Loading the settings: the plain keys through their table, and the steps
// whose keys depend on each other (motor step/dir modes, thread limits,
// spindle mode and pin, spindle RPM mode).
#include <cstdio>
#include <string>

#include "DebugLog.h"
#include "ModelFeatures.h"
#include "SettingNames.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "SettingsProfile.h"

using settingkeys::Group;

namespace {

// Used both when PulseWidth is missing and when it holds a width other than 5, 10 or 20.
constexpr int32_t kPulseWidthDefault = 5;

bool IsValidPulseWidth(int32_t width) {
    return width == 5 || width == 10 || width == 20;
}

// Builds per-motor keys such as "Motor2_PulseWidth". snprintf cuts any key past 39 characters and
// always terminates it.
std::string MotorKey(int motor, const char* suffix) {
    char key[40];
    std::snprintf(key, sizeof key, "Motor%d_%s", motor, suffix);
    return key;
}

} // namespace

// The order matters. LogFlags sets enableClonedSteps before LoadMotors tests it for the VEXL-168
// exception, and the spindle mode and pin are settled before the PWM rows. Debug and DebugDevice
// are not read here.
void vexlSettings::Load(MINSTANCE inst, int deviceType, int pcbRevision) {
    const int model = ModelOfDeviceType(deviceType);
    vexlLog::Write(LOG_INFO, "Homing support for slaved motors is enabled (cloned slaves)");
    settingkeys::LoadGroup(*this, inst, Group::LogFlags, model, pcbRevision);
    LoadMotors(inst, model);
    settingkeys::LoadGroup(*this, inst, Group::Features, model, pcbRevision);
    LoadThreadLimits(inst);
    LoadSpindle(inst, model);
    settingkeys::LoadGroup(*this, inst, Group::SpindleOutput, model, pcbRevision);
    LoadSpindleRPMMode(inst, model, pcbRevision);
    settingkeys::LoadGroup(*this, inst, Group::Late, model, pcbRevision);
}

void vexlSettings::LoadMotors(MINSTANCE inst, int model) {
    // The names are the model's, so "Swapped" is found only on the VEXL-168 and VEXL-169, and
    // "Even" only on the other models.
    const SettingNameList names = StepDirModeNames(model);
    for (int motor = 0; motor < kMotorCount; ++motor) {
        const std::string text = settingsprofile::ReadText(
            inst, MotorKey(motor, "StepDirMode").c_str(), DefaultStepDirModeName(model));
        int mode = names.Find(text);
        // An unknown name is replaced by 1. The text is read into a 25-character buffer, so a
        // longer name is cut.
        if (mode < 0) {
            vexlLog::Write(LOG_ERROR,
                           "Invalid/missing stepdirmode in INI, motor %d, value '%s' (%d)", motor,
                           text.c_str(), mode);
            mode = 1;
        } else {
            // Only the None/Even/Odd list has value 0. "None" becomes 1, which that list names
            // "Even".
            if (mode == 0) {
                vexlLog::Write(LOG_WARNING, "Overriding motor %d step/dir mode %d to '%s'\n", motor,
                               0, "Even");
                mode = 1;
            }
            // Motor 0 was stored in the first pass, so motors 1 to 3 compare against its final
            // mode. Example: motor 0 "Swapped" (2) and motor 2 "Normal" (1) gives motor 2 mode 2.
            const int motor0Mode = motorStepDirMode[0];
            if (motor > 0 && mode != motor0Mode) {
                // The VEXL-168's hardware copies of motor 3 allow this one mix.
                if (model == kModelVexl168 && enableClonedSteps != 0 && motor == 3 && mode == 1 &&
                    motor0Mode == 2) {
                    vexlLog::Write(
                        LOG_INFO, "Allowing VEXL-168 special case cloned step, motor0,1,2=swapped, "
                                  "motor3=normal");
                } else {
                    vexlLog::Write(
                        LOG_WARNING,
                        "Forcing motor %d Step/Dir mode (was %d) to same as motor 0 (%d)", motor,
                        mode, motor0Mode);
                    mode = motor0Mode;
                }
            }
        }
        motorStepDirMode[motor] = mode;

        // Any non-zero polarity is stored as 1.
        motorStepPolarity[motor] =
            settingsprofile::ReadInt(inst, MotorKey(motor, "StepPolarity").c_str(), 0) != 0 ? 1 : 0;
        int32_t width = settingsprofile::ReadInt(inst, MotorKey(motor, "PulseWidth").c_str(),
                                                 kPulseWidthDefault);
        // Example: a PulseWidth of 15 is logged and becomes 5.
        if (!IsValidPulseWidth(width)) {
            vexlLog::Write(LOG_ERROR,
                           "Invalid pulsewidth in INI, motor %d, value %d, override to default %d",
                           motor, width, kPulseWidthDefault);
            width = kPulseWidthDefault;
        }
        motorPulseWidth[motor] = width;
    }
}

void vexlSettings::LoadThreadLimits(MINSTANCE inst) {
    // Stored as 0 or 1 and logged before the group is read or defaulted.
    useIniThreadLimits = settingsprofile::ReadInt(inst, "UseIniThreadLimits", 0) != 0 ? 1 : 0;
    vexlLog::Write(LOG_INFO, "%s from INI is %sabled", "UseIniThreadLimits",
                   useIniThreadLimits != 0 ? "en" : "dis");
    if (useIniThreadLimits != 0) {
        // The ThreadLimits rows have no model rule, so passing -1 for model and revision changes
        // nothing.
        settingkeys::LoadGroup(*this, inst, Group::ThreadLimits, -1, -1);
        return;
    }
    vexlLog::Write(LOG_INFO, "Threading RPM limits - Override INI file, use defaults");
    // When the flag is clear, the profile's ThreadingRPMHigh and ThreadingRPMLow are not read. The
    // fields take 25 and 50, and Save later writes those back unless they are changed first.
    settingkeys::SetGroupDefaults(*this, Group::ThreadLimits);
}

void vexlSettings::LoadSpindle(MINSTANCE inst, int model) {
    const SettingNameList modes = SpindleSpeedModeNames();
    const SettingNameList pins = SpindlePinNames(model);

    // Both texts default to "None" and are looked up in the model's name lists. An unknown name
    // falls back to None.
    const std::string modeText = settingsprofile::ReadText(inst, "SpindleSpeedMode", "None");
    int mode = modes.Find(modeText);
    if (mode < 0) {
        vexlLog::Write(LOG_WARNING, "Spindle Speed Mode from INI file ('%s') not valid, overriding",
                       modeText.c_str());
        mode = kSpindleModeNone;
    }
    const std::string pinText = settingsprofile::ReadText(inst, "SpindlePin", "None");
    int pin = pins.Find(pinText);
    if (pin < 0) {
        vexlLog::Write(LOG_WARNING, "Spindle pin from INI file ('%s') not valid, overriding",
                       pinText.c_str());
        pin = kSpindlePinNone;
    }

    // After this check and the next, mode and pin are either both None or both set. For example,
    // PWM with pin None becomes mode None, and mode None with pin 3 becomes pin None.
    if (mode == kSpindleModeNone && pin != kSpindlePinNone) {
        vexlLog::Write(LOG_WARNING, "Spindle mode NONE but pin != NONE (%d), override pin to NONE",
                       pin);
        pin = kSpindlePinNone;
    }
    if (mode != kSpindleModeNone && pin == kSpindlePinNone) {
        vexlLog::Write(LOG_WARNING,
                       "Spindle mode PWM/FREQ (%d) but pin is NONE, override mode to NONE", mode);
        mode = kSpindleModeNone;
    }
    // Pulse frequency cannot use the VEXL-385 pin, and the next checks refuse one pin per model.
    // Each of these checks clears mode and pin together, so the pair stays consistent.
    if (mode == kSpindleModePulseFreq && pin == kSpindlePinVexl385) {
        vexlLog::Write(LOG_ERROR,
                       "Spindle mode FREQ and pin is VEXL-385, override mode and pin to NONE");
        mode = kSpindleModeNone;
        pin = kSpindlePinNone;
    }
    if (model == kModelVexl165 && pin == kSpindlePinPin1) {
        vexlLog::Write(LOG_ERROR,
                       "Spindle pin is Pin1 on VEXL-165 device, override mode and pin to NONE");
        mode = kSpindleModeNone;
        pin = kSpindlePinNone;
    } else if (model == kModelVexl168 && pin == kSpindlePinLast) {
        vexlLog::Write(LOG_ERROR,
                       "Spindle pin is Output4 on VEXL-168 device, override mode and pin to NONE");
        mode = kSpindleModeNone;
        pin = kSpindlePinNone;
    }
    spindleSpeedMode = mode;
    spindlePin = pin;
    vexlLog::Write(LOG_INFO, "Spindle Speed Mode %d, Pin %d (%s)", mode, pin, pins.NameOf(pin));
}

void vexlSettings::LoadSpindleRPMMode(MINSTANCE inst, int model, int pcbRevision) {
    constexpr int32_t kMissing = -1;
    // -1 marks a missing key. An explicit -1 in the profile is read the same way, so it also falls
    // back to the older flag.
    int32_t mode = settingsprofile::ReadInt(inst, "SpindleRPMMode", kMissing);
    if (mode == kMissing) {
        // Profiles from before the RPM modes had only this flag.
        spindleReportTrueRPM = settingsprofile::ReadInt(inst, "SpindleReportTrueRPM", 0) != 0;
        // The older flag maps set to mode 2 and clear to mode 0. Load sets spindleReportTrueRPM
        // only in this path.
        mode = spindleReportTrueRPM != 0 ? 2 : 0;
        vexlLog::Write(LOG_INFO, "Overriding Spindle RPM Mode from OLDER Spindle Report True RPM");
    }
    // The unsigned cast makes any negative value exceed 4, so -3 is refused along with 5. An
    // invalid mode is stored as 0 without the final info line.
    if (static_cast<uint32_t>(mode) > 4) {
        vexlLog::Write(LOG_ERROR, "Invalid Spindle RPM Mode in INI %ld, set to %d", long(mode), 0);
        spindleRPMMode = 0;
        return;
    }
    // Mode 4 needs the encoder feature of the model and PCB revision. Without it the mode becomes
    // 0 and is still logged.
    if (mode == 4 && !HasEncoderFeature(model, pcbRevision)) {
        vexlLog::Write(LOG_WARNING, "Spindle RPM Mode in INI %d (%s) not supported, overriding",
                       mode, SpindleRPMModeName(mode).c_str());
        mode = 0;
    }
    spindleRPMMode = mode;
    vexlLog::Write(LOG_INFO, "Spindle RPM Mode in INI %d (%s)", mode,
                   SpindleRPMModeName(mode).c_str());
}
