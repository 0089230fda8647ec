// The plain settings' table and its generic read, check, log and write.
#include "SettingsKeys.h"

#include <cstring>
#include <string>

#include "DebugLog.h"
#include "DeviceTypes.h"
#include "ModelFeatures.h"
#include "SettingNames.h"
#include "SettingsProfile.h"

namespace settingkeys {
namespace {

// Flag rows ignore low and high, because only Ranged rows go through OutOfRange. There the
// unsigned comparison turns any negative value read into a huge number, so -1 fails every range,
// even one that starts at 0.
enum class Kind {
    Flag,   // any non-zero value is 1
    Ranged, // an integer in [low, high], compared as unsigned
};

// A model rule: a set value is forbidden on some models.
enum class Rule { None, NotOnVexl169, StepDirCommon, ExpandedInputs, Zoduderir, Encoder };

// Picks the line WriteInfo logs after a row is stored. The Generic kinds build their text from the
// row's name and unit. The others pass the final value, or a word chosen from it, to infoFormat.
enum class Info {
    None,
    GenericEnabled, // "<key> from INI is enabled/disabled"
    GenericValue,   // "<key> from INI is <value> <unit>"
    EnDis,          // infoFormat with "En"/"Dis"
    Number,         // infoFormat with the value
    PlusFiveOrGnd,  // infoFormat with "+5V"/"GND"
    GenericEnabledThenEnDis,
    GenericValueThenEncoderMode,
};

// One profile key. The member pointer lets the same loops load, default, save and describe any
// int32_t field. The table's order is the load order within a group and the order of DescribeRows.
struct Row {
    const char* name;
    int32_t vexlSettings::*field;
    int32_t defaultValue;
    Group group;
    Kind kind;
    uint32_t low;
    uint32_t high;
    const char* invalidFormat; // (value read, default); nullptr: the generic line
    const char* unit;          // for the generic lines
    Rule rule;
    Info info;
    const char* infoFormat;
};

using S = vexlSettings;
// Short names so that each table row fits on one line.
constexpr Kind F = Kind::Flag;
constexpr Kind R = Kind::Ranged;

// clang-format off
constexpr Row kRows[] = {
    {"EnableMotionDebugLog", &S::enableMotionDebugLog, 0, Group::LogFlags, F, 0, 1, nullptr, "", Rule::None, Info::GenericEnabled, nullptr},
    {"EnablePositionDebugLog", &S::enablePositionDebugLog, 0, Group::LogFlags, F, 0, 1, nullptr, "", Rule::None, Info::GenericEnabled, nullptr},
    {"EnableIODebugLog", &S::enableIODebugLog, 0, Group::LogFlags, F, 0, 1, nullptr, "", Rule::None, Info::GenericEnabled, nullptr},
    {"EnablePacketDebugLog", &S::enablePacketDebugLog, 0, Group::LogFlags, F, 0, 1, nullptr, "", Rule::None, Info::GenericEnabled, nullptr},
    {"LogPacketsWhileDisabled", &S::logPacketsWhileDisabled, 0, Group::LogFlags, F, 0, 1, nullptr, "", Rule::None, Info::GenericEnabled, nullptr},
    {"EnableIndexToLog", &S::enableIndexToLog, 0, Group::LogFlags, F, 0, 1, nullptr, "", Rule::None, Info::GenericEnabled, nullptr},
    {"EnableTimingToLog", &S::enableTimingToLog, 0, Group::LogFlags, F, 0, 1, nullptr, "", Rule::None, Info::GenericEnabled, nullptr},
    {"EnableEncoderInputsToLog", &S::enableEncoderInputsToLog, 0, Group::LogFlags, F, 0, 1, nullptr, "", Rule::None, Info::GenericEnabled, nullptr},
    {"EnableClonedSteps", &S::enableClonedSteps, 1, Group::LogFlags, F, 0, 1, nullptr, "", Rule::NotOnVexl169, Info::GenericEnabledThenEnDis, "Cloned Step Pulses is %sabled"},

    {"StepDirCom", &S::stepDirCom, 0, Group::Features, F, 0, 1, nullptr, "", Rule::StepDirCommon, Info::PlusFiveOrGnd, "Step/Dir Common from INI is %s"},
    {"ExpandedInputsMode", &S::expandedInputsMode, 0, Group::Features, F, 0, 1, nullptr, "", Rule::ExpandedInputs, Info::EnDis, "ExpandedInputsMode from INI is %sabled"},
    {"ZoduderirMode", &S::zoduderirMode, 0, Group::Features, F, 0, 1, nullptr, "", Rule::Zoduderir, Info::GenericEnabled, nullptr},
    {"ChargePumpFreq", &S::chargePumpFreq, 12500, Group::Features, R, 20, 15000, "Invalid Charge Pump Freq in INI %ld, set to %d", "", Rule::None, Info::Number, "ChargePump Freq from INI is %d Hz"},
    {"ChargePumpOnAlways", &S::chargePumpOnAlways, 0, Group::Features, F, 0, 1, nullptr, "", Rule::None, Info::EnDis, "Charge Pump On Always is %sabled"},

    {"ThreadingRPMHigh", &S::threadingRPMHigh, 25, Group::ThreadLimits, R, 0, 25, nullptr, "percent", Rule::None, Info::GenericValue, nullptr},
    {"ThreadingRPMLow", &S::threadingRPMLow, 50, Group::ThreadLimits, R, 0, 50, nullptr, "percent", Rule::None, Info::GenericValue, nullptr},

    {"PWMFreq", &S::pwmFreq, 100, Group::SpindleOutput, R, 25, 1000, "Invalid spindle PWM Freq in INI %ld, set to %d", "", Rule::None, Info::Number, "Spindle PWM Freq %d"},
    {"PWMMinDutyCycle", &S::pwmMinDutyCycle, 5, Group::SpindleOutput, R, 0, 50, "Invalid PWM Min Duty Cycle in INI %ld, set to %d", "", Rule::None, Info::Number, "Spindle PWM Min Duty Cycle %d"},
    {"PWMPolarity", &S::pwmPolarity, 1, Group::SpindleOutput, F, 0, 1, nullptr, "", Rule::None, Info::Number, "Spindle PWM Polarity %d"},
    {"SpindleMaxPulseFreq", &S::spindleMaxPulseFreq, 1000, Group::SpindleOutput, R, 100, 25000, nullptr, "Hz", Rule::None, Info::GenericValue, nullptr},

    {"SpindleDriveSpindleStatus", &S::spindleDriveSpindleStatus, 0, Group::Late, F, 0, 1, nullptr, "", Rule::None, Info::Number, "Spindle PWM Drive Spindle Status %d"},
    {"EncoderCfg", &S::encoderCfg, 0, Group::Late, R, 0, 6, nullptr, "", Rule::Encoder, Info::GenericValueThenEncoderMode, "Encoder Mode %d (%s)"},
    {"EncoderLineCnt", &S::encoderLineCnt, 100, Group::Late, R, 1, 5000, nullptr, "", Rule::None, Info::GenericValue, nullptr},
    {"EncoderReversed", &S::encoderReversed, 0, Group::Late, F, 0, 1, nullptr, "", Rule::None, Info::Number, "Encoder Reversed %d"},
    {"EncoderTachActiveLow", &S::encoderTachActiveLow, 0, Group::Late, F, 0, 1, nullptr, "", Rule::None, Info::Number, "Encoder Tach Active Low %d"},
    {"JogBufferLen", &S::jogBufferLen, 150, Group::Late, R, 100, 500, "Invalid Jog Buffer Len in INI %ld, set to %d", "", Rule::None, Info::Number, "Jog Buffer Len %d ms"},
    {"GCodeBufferLen", &S::gCodeBufferLen, 250, Group::Late, R, 100, 1000, "Invalid GCode Buffer Len in INI %ld, set to %d", "", Rule::None, Info::Number, "GCode Buffer Len %d ms"},
    {"StartupConfigDelay", &S::startupConfigDelay, 250, Group::Late, R, 100, 1000, "Invalid Startup Config Delay in INI %ld, set to %d", "", Rule::None, Info::Number, "Starup Config Delay %d ms"},
    {"PacketTimeout", &S::packetTimeout, 1000, Group::Late, R, 100, 2000, "Invalid Packet Timeout in INI %ld, set to %d", "", Rule::None, Info::Number, "Packet timeout %d ms"},
    {"BumpTimeout", &S::bumpTimeout, 50, Group::Late, R, 20, 100, nullptr, "ms", Rule::None, Info::GenericValue, nullptr},
    {"RestartOutDelay", &S::restartOutDelay, 1000, Group::Late, R, 0, 10000, nullptr, "ms", Rule::None, Info::GenericValue, nullptr},
    {"RestartOutDuration", &S::restartOutDuration, 2200, Group::Late, R, 0, 10000, nullptr, "ms", Rule::None, Info::GenericValue, nullptr},
    {"IncidentReports", &S::incidentReports, 1, Group::Late, F, 0, 1, nullptr, "", Rule::None, Info::None, nullptr},

    {"SpindleRPMMode", &S::spindleRPMMode, 0, Group::NotLoaded, R, 0, 4, nullptr, "", Rule::None, Info::None, nullptr},
    {"Debug", &S::debugLevel, 0, Group::NotLoaded, R, 0, 7, nullptr, "", Rule::None, Info::None, nullptr},
    {"DebugDevice", &S::debugDevice, 0, Group::NotLoaded, R, 0, 2, nullptr, "", Rule::None, Info::None, nullptr},
};
// clang-format on

} // namespace

// Walks all rows, NotLoaded ones included, so the text also holds SpindleRPMMode, Debug and
// DebugDevice. Fields without a row are absent, such as the motor arrays, the spindle mode and
// pin, and the device address. A default object gives lines such as "ChargePumpFreq=12500".
std::string DescribeRows(const vexlSettings& settings) {
    std::string text;
    for (const Row& row : kRows)
        text += std::string(row.name) + "=" + std::to_string(settings.*row.field) + "\n";
    return text;
}

namespace {

// Returns the prefix that the "%sabled" formats complete: 0 gives "dis" ("disabled") and any other
// value gives "en". The capital form starts the EnDis lines.
const char* EnOrDis(int32_t flag, bool capital) {
    if (capital)
        return flag != 0 ? "En" : "Dis";
    return flag != 0 ? "en" : "dis";
}

bool OutOfRange(const Row& row, int32_t value) {
    // A negative value such as -5 becomes 4294967291, which exceeds every high bound. A
    // ChargePumpFreq of 19 is below its low bound of 20.
    const uint32_t unsignedValue = static_cast<uint32_t>(value);
    return unsignedValue < row.low || unsignedValue > row.high;
}

// True when the model, or for two rules the model and PCB revision, may not have the row's feature
// set. The per-model answers come from the ModelFeatures checks.
bool RuleForbids(Rule rule, int model, int pcbRevision) {
    switch (rule) {
    case Rule::None:
        return false;
    case Rule::NotOnVexl169:
        return model == kModelVexl169;
    case Rule::StepDirCommon:
        return !StepDirCommonAllowed(model);
    case Rule::ExpandedInputs:
        return !ExpandedInputsAllowed(model);
    case Rule::Zoduderir:
        return !ZoduderirModeAllowed(model, pcbRevision);
    case Rule::Encoder:
        return !HasEncoderFeature(model, pcbRevision);
    }
    // Reached only by a value outside the enumerators, which then forbids nothing.
    return false;
}

// Called only when RuleForbids is true for a non-zero value, before LoadRow clears it. The Encoder
// line names the refused mode; the others name the model.
void WriteRuleWarning(Rule rule, int model, int32_t value) {
    const std::string modelName = GetDeviceTypeName(model);
    switch (rule) {
    case Rule::None:
        break;
    case Rule::NotOnVexl169:
        vexlLog::Write(LOG_WARNING, "OVERRIDING EnableClonedSteps to 'disabled' for VEXL-169");
        break;
    case Rule::StepDirCommon:
        vexlLog::Write(LOG_WARNING, "Step/Dir Common is set to +5V for %s, overriding to GND",
                       modelName.c_str());
        break;
    case Rule::ExpandedInputs:
        vexlLog::Write(LOG_WARNING, "ExpandedInputsMode is enabled for %s, overriding to disabled",
                       modelName.c_str());
        break;
    case Rule::Zoduderir:
        vexlLog::Write(LOG_WARNING, "ZoduderirMode is enabled for %s, overriding to disabled",
                       modelName.c_str());
        break;
    case Rule::Encoder:
        vexlLog::Write(LOG_WARNING,
                       "Encoder Mode from INI file %d ('%s') not supported, overriding", value,
                       EncoderModeName(value).c_str());
        break;
    }
}

// Logs the value as stored, after the range and rule overrides, so a forbidden ExpandedInputsMode
// of 1 is reported as "Disabled". The value is widened to long where the format uses %ld.
void WriteInfo(const Row& row, int32_t value) {
    switch (row.info) {
    case Info::None:
        break;
    case Info::GenericEnabled:
        vexlLog::Write(LOG_INFO, "%s from INI is %sabled", row.name, EnOrDis(value, false));
        break;
    case Info::GenericValue:
        vexlLog::Write(LOG_INFO, "%s from INI is %ld %s", row.name, long(value), row.unit);
        break;
    case Info::EnDis:
        vexlLog::Write(LOG_INFO, row.infoFormat, EnOrDis(value, true));
        break;
    case Info::Number:
        vexlLog::Write(LOG_INFO, row.infoFormat, value);
        break;
    case Info::PlusFiveOrGnd:
        vexlLog::Write(LOG_INFO, row.infoFormat, value != 0 ? "+5V" : "GND");
        break;
    case Info::GenericEnabledThenEnDis:
        vexlLog::Write(LOG_INFO, "%s from INI is %sabled", row.name, EnOrDis(value, false));
        vexlLog::Write(LOG_INFO, row.infoFormat, EnOrDis(value, true));
        break;
    case Info::GenericValueThenEncoderMode:
        vexlLog::Write(LOG_INFO, "%s from INI is %ld %s", row.name, long(value), row.unit);
        vexlLog::Write(LOG_INFO, row.infoFormat, value, EncoderModeName(value).c_str());
        break;
    }
}

// Reads one row, then applies in order the flag squeeze or the range check, the model rule, the
// store and the log. Example: ChargePumpFreq=16000 exceeds 15000, so it logs the row's own error
// line and becomes 12500. It then passes Rule::None and is logged as "ChargePump Freq from INI is
// 12500 Hz".
void LoadRow(vexlSettings& settings, MINSTANCE inst, const Row& row, int model, int pcbRevision) {
    // A missing key or a failed read gives the row's default, which then goes through the same
    // checks.
    int32_t value = settingsprofile::ReadInt(inst, row.name, row.defaultValue);
    if (row.kind == Kind::Flag) {
        // Flags are squeezed to 0 or 1 before the rule is checked, so a stored 7 counts as set.
        value = value != 0 ? 1 : 0;
    } else if (OutOfRange(row, value)) {
        // Rows with their own error format print (value read, default). The rest use the generic
        // line, e.g. BumpTimeout=5 gives "Invalid BumpTimeout in INI 5, override to 50 ms".
        if (row.invalidFormat != nullptr)
            vexlLog::Write(LOG_ERROR, row.invalidFormat, long(value), row.defaultValue);
        else
            vexlLog::Write(LOG_ERROR, "Invalid %s in INI %ld, override to %d %s", row.name,
                           long(value), row.defaultValue, row.unit);
        value = row.defaultValue;
    }
    // Zero is never refused, and a refused value becomes 0 rather than the default.
    // EnableClonedSteps read as 1 on the VEXL-169 ends as 0, although its default is 1.
    if (value != 0 && RuleForbids(row.rule, model, pcbRevision)) {
        WriteRuleWarning(row.rule, model, value);
        value = 0;
    }
    settings.*row.field = value;
    WriteInfo(row, value);
}

// Exact, case-sensitive match on the profile key; returns nullptr for a name with no row.
const Row* FindRow(const char* name) {
    for (const Row& row : kRows) {
        if (std::strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

} // namespace

// Rows of other groups are skipped. Within the group, rows load in table order, which fixes the
// order of their log lines.
void LoadGroup(vexlSettings& settings, MINSTANCE inst, Group group, int model, int pcbRevision) {
    for (const Row& row : kRows) {
        if (row.group == group)
            LoadRow(settings, inst, row, model, pcbRevision);
    }
}

// Sets the fields without reading the profile, checking rules or logging.
void SetGroupDefaults(vexlSettings& settings, Group group) {
    for (const Row& row : kRows) {
        if (row.group == group)
            settings.*row.field = row.defaultValue;
    }
}

// Values are written as held, with no range or rule check. A key with no row writes nothing and is
// not reported.
void SaveKeys(const vexlSettings& settings, MINSTANCE inst,
              std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const Row* row = FindRow(key))
            settingsprofile::WriteInt(inst, row->name, settings.*row->field);
    }
}

} // namespace settingkeys
