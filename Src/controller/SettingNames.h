// The names that settings take in the profile and in log lines: step/dir
// modes, spindle speed modes and spindle pins per model, and the names of the
// spindle RPM modes and encoder modes.
#pragma once

#include <string>
#include <string_view>

// A list of value names; the first name stands for `firstValue`.
struct SettingNameList {
    const char* const* names;
    int count;
    int firstValue;

    // The value named by `text` (ASCII case ignored), or -1.
    int Find(std::string_view text) const;
    // The name of a value, or nullptr outside the list.
    const char* NameOf(int value) const;
};

// "Normal"/"Swapped" (values 1, 2) on the VEXL-168 and VEXL-169,
// "None"/"Even"/"Odd" (0..2) on every other model and an unknown one.
SettingNameList StepDirModeNames(int deviceType);
// The profile's default step/dir text for the model.
const char* DefaultStepDirModeName(int deviceType);

// "None", "PWM", "PulseFreq".
SettingNameList SpindleSpeedModeNames();
constexpr int kSpindleModeNone = 0;
constexpr int kSpindleModePwm = 1;
constexpr int kSpindleModePulseFreq = 2;

// Pins 0..5 under the model's names.
SettingNameList SpindlePinNames(int deviceType);
constexpr int kSpindlePinNone = 0;
constexpr int kSpindlePinVexl385 = 3;
constexpr int kSpindlePinPin1 = 4;
constexpr int kSpindlePinLast = 5;

// The spindle RPM and encoder mode names live with the other name tables.
#include "NameTables.h"
