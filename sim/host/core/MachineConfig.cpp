/*
 * Maps the machine part of an instance's state to per-item profile sections such as "Axis0" or
 * "Motor3", reading each key through ProfileStore with a default used when it is missing. Load
 * resets every axis and motor record before filling it and assigns every field it reads, so values
 * from a previously loaded profile do not linger in those fields. The Save functions stage one
 * axis, motor or signal under the same section and key names Load reads. Doubles travel as text
 * both ways, through GetDouble and StageDouble.
 */
#include "MachineConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BoundedText.h"

namespace machineconfig {

namespace {

double GetDouble(ProfileStore& store, const std::string& profile, const std::string& section,
                 const std::string& key, double fallback) {
    const std::string text = store.GetString(profile, section, key, "");
    // A missing key and an empty value both give the fallback.
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The value counts only when strtod consumed the whole text: "1.5" gives 1.5, while "1.5mm" or
    // "abc" give the fallback; strtod itself skips leading whitespace.
    return end != nullptr && *end == '\0' ? value : fallback;
}

void StageDouble(ProfileStore& store, const std::string& profile, const std::string& section,
                 const std::string& key, double value) {
    char text[64];
    // Seventeen significant digits are enough for strtod to read back the identical double, so a
    // save followed by a load leaves the value unchanged; the text fits well inside 64 bytes.
    std::snprintf(text, sizeof text, "%.17g", value);
    store.StageString(profile, section, key, text);
}

std::string Name(const char* prefix, int32_t n) {
    // For example Name("Axis", 3) is "Axis3"; sections and per-slot keys are built this way.
    return prefix + std::to_string(n);
}

const char* const kAxisNames[kMcMaxAxes] = {"X",   "Y",   "Z",   "A",   "B",   "C",
                                            "OB1", "OB2", "OB3", "OB4", "OB5", "OB6"};

} // namespace

void Load(ProfileStore& store, const std::string& profile, InstanceState& state) {
    // Out of the box: X, Y and Z on motors 0, 1 and 2, homing Z first.
    static const int32_t kDefaultHomeOrder[3] = {2, 3, 1};
    for (int32_t a = 0; a < kMcMaxAxes; ++a) {
        McAxisInfo& axis = state.axes[static_cast<size_t>(a)];
        const std::string s = Name("Axis", a);
        // Resetting to a default record first clears every field the profile does not supply.
        axis = McAxisInfo{};
        axis.id = a;
        // Name and id come from the table and the loop index, not from the profile, and SaveAxis
        // does not write them.
        boundedtext::CopyOut(axis.name, sizeof axis.name, kAxisNames[a]);
        axis.enabled = store.GetInt(profile, s, "Enabled", a < 3 ? 1 : 0);
        axis.homeOrder = store.GetInt(profile, s, "HomeOrder", a < 3 ? kDefaultHomeOrder[a] : 0);
        axis.homeInPlace = store.GetInt(profile, s, "HomeInPlace", 0);
        axis.homeDirection = store.GetInt(profile, s, "HomeDir", 0);
        axis.homeOffset = GetDouble(store, profile, s, "HomeOffset", 0.0);
        axis.homeSpeedPercent = GetDouble(store, profile, s, "HomeSpeedPercent", 20.0);
        axis.softMin = GetDouble(store, profile, s, "SoftMin", -100000.0);
        axis.softMax = GetDouble(store, profile, s, "SoftMax", 100000.0);
        axis.softEnabled = store.GetInt(profile, s, "SoftEnabled", 0);
        for (int32_t slot = 0; slot < kMcAxisMotorSlots; ++slot)
            axis.motors[slot] =
                store.GetInt(profile, s, Name("Motor", slot), slot == 0 && a < 3 ? a : -1);
    }
    for (int32_t m = 0; m < kMcMaxMotors; ++m) {
        McMotorInfo& motor = state.motors[static_cast<size_t>(m)].info;
        const std::string s = Name("Motor", m);
        motor = McMotorInfo{};
        motor.id = m;
        motor.countsPerUnit = GetDouble(store, profile, s, "CountsPerUnit", 1000.0);
        motor.maxVelocity = GetDouble(store, profile, s, "MaxVelocity", 40000.0);
        motor.maxAccel = GetDouble(store, profile, s, "MaxAccel", 400000.0);
        motor.reverse = store.GetInt(profile, s, "Reverse", 0);
        motor.enabled = store.GetInt(profile, s, "Enabled", m < 4 ? 1 : 0);
        // A motor's axis is not read from its section; it starts at -1 here, while the axis
        // sections carry the motor numbers.
        motor.axis = -1;
    }
    for (int32_t n = 0; n <= kMcLastOutputSignal; ++n) {
        // Numbers run up to kMcLastOutputSignal inclusive; Signal returns null for numbers with no
        // signal, and those are skipped.
        SignalState* signal = state.Signal(n);
        if (signal == nullptr)
            continue;
        const std::string s = Name("Signal", n);
        signal->enabled = store.GetInt(profile, s, "Enabled", 0) != 0;
        signal->activeLow = store.GetInt(profile, s, "ActiveLow", 0) != 0;
        signal->mapDevice = store.GetString(profile, s, "Device", "");
        signal->mapIo = store.GetString(profile, s, "Io", "");
    }
    SpindleState& spindle = state.spindle;
    spindle.range = store.GetInt(profile, "Spindle", "Range", 0);
    // A stored range outside 0 to kMcMaxSpindleRanges - 1 falls back to 0, so it can index the
    // arrays below.
    if (spindle.range < 0 || spindle.range >= kMcMaxSpindleRanges)
        spindle.range = 0;
    for (int32_t r = 0; r < kMcMaxSpindleRanges; ++r) {
        // All ranges share the one "Spindle" section, with keys such as "Range1MaxRPM".
        const std::string prefix = Name("Range", r);
        spindle.maxRpm[static_cast<size_t>(r)] =
            GetDouble(store, profile, "Spindle", prefix + "MaxRPM", 24000.0);
        spindle.accelTime[static_cast<size_t>(r)] =
            GetDouble(store, profile, "Spindle", prefix + "AccelTime", 1.0);
        spindle.decelTime[static_cast<size_t>(r)] =
            GetDouble(store, profile, "Spindle", prefix + "DecelTime", 1.0);
    }
    for (int32_t n = 0; n < kMcMaxMpgs; ++n) {
        MpgState& mpg = state.mpgs[static_cast<size_t>(n)];
        const std::string s = Name("Mpg", n);
        mpg.enabled = store.GetInt(profile, s, "Enabled", -1);
        mpg.accel = GetDouble(store, profile, s, "Accel", 0.0);
        mpg.rate = GetDouble(store, profile, s, "Rate", 0.0);
        mpg.encoderReg = store.GetString(profile, s, "EncoderReg", "");
    }
    state.unitsDefault = store.GetInt(profile, "Preferences", "Units", kMcUnitsMm);
    // Any value other than the two unit constants becomes millimetres, and the current units start
    // equal to the default.
    if (state.unitsDefault != kMcUnitsInch && state.unitsDefault != kMcUnitsMm)
        state.unitsDefault = kMcUnitsMm;
    state.unitsCurrent = state.unitsDefault;
}

void SaveAxis(ProfileStore& store, const std::string& profile, const McAxisInfo& axis) {
    const std::string s = Name("Axis", axis.id);
    store.StageInt(profile, s, "Enabled", axis.enabled);
    store.StageInt(profile, s, "HomeOrder", axis.homeOrder);
    store.StageInt(profile, s, "HomeInPlace", axis.homeInPlace);
    store.StageInt(profile, s, "HomeDir", axis.homeDirection);
    StageDouble(store, profile, s, "HomeOffset", axis.homeOffset);
    StageDouble(store, profile, s, "HomeSpeedPercent", axis.homeSpeedPercent);
    StageDouble(store, profile, s, "SoftMin", axis.softMin);
    StageDouble(store, profile, s, "SoftMax", axis.softMax);
    store.StageInt(profile, s, "SoftEnabled", axis.softEnabled);
    for (int32_t slot = 0; slot < kMcAxisMotorSlots; ++slot)
        store.StageInt(profile, s, Name("Motor", slot), axis.motors[slot]);
}

void SaveMotor(ProfileStore& store, const std::string& profile, const McMotorInfo& motor) {
    const std::string s = Name("Motor", motor.id);
    StageDouble(store, profile, s, "CountsPerUnit", motor.countsPerUnit);
    StageDouble(store, profile, s, "MaxVelocity", motor.maxVelocity);
    StageDouble(store, profile, s, "MaxAccel", motor.maxAccel);
    store.StageInt(profile, s, "Reverse", motor.reverse);
    store.StageInt(profile, s, "Enabled", motor.enabled);
}

void SaveSignal(ProfileStore& store, const std::string& profile, int32_t number,
                const SignalState& signal) {
    const std::string s = Name("Signal", number);
    // Booleans are written as 1 or 0; Load takes any non-zero value as true.
    store.StageInt(profile, s, "Enabled", signal.enabled ? 1 : 0);
    store.StageInt(profile, s, "ActiveLow", signal.activeLow ? 1 : 0);
    store.StageString(profile, s, "Device", signal.mapDevice);
    store.StageString(profile, s, "Io", signal.mapIo);
}

std::string MotionDeviceName(ProfileStore& store, const std::string& profile) {
    return store.GetString(profile, "Preferences", "MotionDevice", "");
}

bool PluginEnabled(ProfileStore& store, const std::string& profile, const std::string& name) {
    // The name is both the key and the compared string: only exactly "Sim" defaults to off, and
    // any other plug-in without a key is on.
    return store.GetInt(profile, "Plugins", name, name == "Sim" ? 0 : 1) != 0;
}

} // namespace machineconfig
