// Value name tables of the settings.
#include "SettingNames.h"

#include <iterator>

#include "ModelFeatures.h"

namespace {

constexpr const char* kStepDirTwoNames[] = {"Normal", "Swapped"};
constexpr const char* kStepDirThreeNames[] = {"None", "Even", "Odd"};
constexpr const char* kSpindleModes[] = {"None", "PWM", "PulseFreq"};
constexpr const char* kPinsVexl168[] = {"None",     "Output1", "Output2",
                                        "VEXL-385", "Output3", "Invalid"};
constexpr const char* kPinsVexl169[] = {"None",       "Output1", "Output2",
                                        "BuiltInPWM", "Output3", "Output4"};
constexpr const char* kPinsOther[] = {"None", "Pin16", "Pin14", "VEXL-385", "Pin1", "Pin17"};

// Wraps a fixed name table with its length taken from the array and the value that its first entry
// stands for.
template <size_t N> SettingNameList ListOf(const char* const (&names)[N], int firstValue) {
    return SettingNameList{names, int(N), firstValue};
}

// Locale-free: the profile's texts are plain ASCII names.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Comparison folds only ASCII letters, so "pwm" matches "PWM" whatever the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

bool HasTwoStepDirModes(int deviceType) {
    return deviceType == kModelVexl168 || deviceType == kModelVexl169;
}

} // namespace

// Returns the value, not the index: on a two-mode board "swapped" gives 1 + 1 = 2, and an unknown
// text gives -1.
int SettingNameList::Find(std::string_view text) const {
    for (int i = 0; i < count; ++i) {
        if (EqualsIgnoringCase(text, names[i]))
            return firstValue + i;
    }
    return -1;
}

// Values outside the list give nullptr; on a two-mode board value 0 has no name because that list
// starts at 1.
const char* SettingNameList::NameOf(int value) const {
    const int index = value - firstValue;
    return (index >= 0 && index < count) ? names[index] : nullptr;
}

// The two named models number their step/direction modes from 1 and all others from 0, so a stored
// 1 means "Normal" on the former and "Even" on the latter.
SettingNameList StepDirModeNames(int deviceType) {
    return HasTwoStepDirModes(deviceType) ? ListOf(kStepDirTwoNames, 1)
                                          : ListOf(kStepDirThreeNames, 0);
}

const char* DefaultStepDirModeName(int deviceType) {
    return HasTwoStepDirModes(deviceType) ? "Normal" : "Even";
}

SettingNameList SpindleSpeedModeNames() {
    return ListOf(kSpindleModes, 0);
}

// Each list has six names indexed by spindle pin 0..5; the model decides what each pin is called.
SettingNameList SpindlePinNames(int deviceType) {
    if (deviceType == kModelVexl168)
        return ListOf(kPinsVexl168, 0);
    if (deviceType == kModelVexl169)
        return ListOf(kPinsVexl169, 0);
    return ListOf(kPinsOther, 0);
}
