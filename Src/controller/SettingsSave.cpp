// Writing the settings back to the profile, and the stored last device.
#include <cstdio>

#include "DebugLog.h"
#include "ModelFeatures.h"
#include "SettingNames.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "SettingsProfile.h"

namespace {

// A value that has no name in the model's list (the dialog or a model change
// put it there) is written as the list's default, never as an empty text.
const char* NameOrDefault(const SettingNameList& list, int value, const char* fallback) {
    const char* name = list.NameOf(value);
    return name != nullptr ? name : fallback;
}

} // namespace

void vexlSettings::Save(MINSTANCE inst, int deviceType, bool boardIdentified) const {
    // A boot loader's code names the same model's lists.
    const int model = ModelOfDeviceType(deviceType);
    settingkeys::SaveKeys(*this, inst,
                          {"EnableMotionDebugLog", "EnablePositionDebugLog", "EnableIODebugLog",
                           "EnablePacketDebugLog", "LogPacketsWhileDisabled", "EnableIndexToLog",
                           "EnableTimingToLog", "EnableEncoderInputsToLog"});
    // Only a board that told its model may change what the next start assumes.
    if (model != kModelUnknown && boardIdentified)
        settingsprofile::WriteInt(inst, "LastDevice", model);
    settingkeys::SaveKeys(*this, inst,
                          {"DebugDevice", "Debug", "ExpandedInputsMode", "ZoduderirMode",
                           "ChargePumpFreq", "ChargePumpOnAlways", "EnableClonedSteps",
                           "ThreadingRPMHigh", "ThreadingRPMLow"});
    settingsprofile::WriteText(inst, "SpindleSpeedMode",
                               NameOrDefault(SpindleSpeedModeNames(), spindleSpeedMode, "None"));
    settingsprofile::WriteText(inst, "SpindlePin",
                               NameOrDefault(SpindlePinNames(model), spindlePin, "None"));
    settingkeys::SaveKeys(*this, inst,
                          {"PWMFreq", "PWMMinDutyCycle", "PWMPolarity", "SpindleMaxPulseFreq",
                           "SpindleRPMMode", "SpindleDriveSpindleStatus", "JogBufferLen",
                           "GCodeBufferLen", "StartupConfigDelay", "EncoderCfg", "EncoderLineCnt",
                           "EncoderReversed", "EncoderTachActiveLow", "PacketTimeout",
                           "BumpTimeout"});
    const SettingNameList stepDirNames = StepDirModeNames(model);
    for (int motor = 0; motor < kMotorCount; ++motor) {
        char key[40];
        std::snprintf(key, sizeof key, "Motor%d_StepDirMode", motor);
        settingsprofile::WriteText(
            inst, key,
            NameOrDefault(stepDirNames, motorStepDirMode[motor], DefaultStepDirModeName(model)));
        std::snprintf(key, sizeof key, "Motor%d_StepPolarity", motor);
        settingsprofile::WriteInt(inst, key, motorStepPolarity[motor]);
        std::snprintf(key, sizeof key, "Motor%d_PulseWidth", motor);
        settingsprofile::WriteInt(inst, key, motorPulseWidth[motor]);
    }
    settingkeys::SaveKeys(*this, inst, {"StepDirCom", "RestartOutDelay", "RestartOutDuration",
                                         "IncidentReports"});
    if (deviceAddressChanged)
        settingsprofile::WriteText(inst, "DeviceAddress", deviceAddress.c_str());
}

std::string vexlSettings::ReadDeviceAddress(MINSTANCE inst) {
    return settingsprofile::ReadText(inst, "DeviceAddress", "", kDeviceAddressBufferSize);
}

int vexlSettings::ReadLastDevice(MINSTANCE inst) {
    constexpr int32_t kDefault = 1;
    const int32_t stored = settingsprofile::ReadInt(inst, "LastDevice", kDefault);
    // 255 is how the board reports an unknown type.
    if (stored == -1 || stored == 255)
        return -1;
    const int model = ModelOfDeviceType(stored);
    if (model == kModelUnknown) {
        // A hand-edited value that names no model: no model's rules apply.
        vexlLog::Write(LOG_ERROR, "Invalid %s in INI %ld, override to %d %s", "LastDevice",
                       long(stored), -1, "");
        return -1;
    }
    return model;
}
