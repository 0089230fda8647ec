// Loading the settings from a profile a user may have edited: defaults for
// an empty section, each bad value replaced by its default with its line,
// names matched without regard to case, and the keys that depend on others.
#include "SettingsFixture.h"

namespace {

using SettingsLoad = SettingsFixture;

TEST_F(SettingsLoad, EmptySectionGivesEveryDefaultWithoutComplaint) {
    WriteSection({});
    vexlSettings settings;
    // Start from values no default has, so a key that is never read shows.
    settings.chargePumpFreq = 1;
    settings.encoderLineCnt = 1;
    settings.motorPulseWidth[3] = 20;
    settings.spindleRPMMode = 3;
    // Type 0 at revision 1 keeps every feature in the model table except +5V step/dir common, and
    // the defaults ask for none of them, so no model rule should fire and no override warning is
    // expected.
    std::vector<std::string> lines = Load(settings, 0, 1);

    // LoadedValues covers only what Load fills in, so a default-constructed vexlSettings stands
    // for the full set of defaults.
    EXPECT_EQ(LoadedValues(settings), LoadedValues(vexlSettings{}));
    EXPECT_EQ(Complaints(lines), std::vector<std::string>{});
    // ASSERT stops the test here, so an empty log fails cleanly instead of indexing lines[0] out
    // of range.
    ASSERT_FALSE(lines.empty());
    // Only the homing line is tied to a position; the lines in the loop below may come in any
    // order.
    EXPECT_EQ(lines[0],
              LogLine("INFO", "Homing support for slaved motors is enabled (cloned slaves)"));
    // Even with SpindleRPMMode absent, the older true-RPM flag stands in for it while absent too,
    // so the "Overriding Spindle RPM Mode" line appears and the mode stays 0. With
    // UseIniThreadLimits off, the thread limits report the defaults line rather than their values.
    for (const char* text : {
             "EnableMotionDebugLog from INI is disabled",
             "EnableClonedSteps from INI is enabled",
             "Cloned Step Pulses is Enabled",
             "Step/Dir Common from INI is GND",
             "ExpandedInputsMode from INI is Disabled",
             "ZoduderirMode from INI is disabled",
             "ChargePump Freq from INI is 12500 Hz",
             "Charge Pump On Always is Disabled",
             "UseIniThreadLimits from INI is disabled",
             "Threading RPM limits - Override INI file, use defaults",
             "Spindle Speed Mode 0, Pin 0 (None)",
             "Spindle PWM Freq 100",
             "Spindle PWM Min Duty Cycle 5",
             "Spindle PWM Polarity 1",
             "SpindleMaxPulseFreq from INI is 1000 Hz",
             "Overriding Spindle RPM Mode from OLDER Spindle Report True RPM",
             "Spindle RPM Mode in INI 0 (Disabled (actual RPM not reported))",
             "Spindle PWM Drive Spindle Status 0",
             "EncoderCfg from INI is 0 ",
             "Encoder Mode 0 (None)",
             "EncoderLineCnt from INI is 100 ",
             "Encoder Reversed 0",
             "Encoder Tach Active Low 0",
             "Jog Buffer Len 150 ms",
             "GCode Buffer Len 250 ms",
             "Starup Config Delay 250 ms",
             "Packet timeout 1000 ms",
             "BumpTimeout from INI is 50 ms",
             "RestartOutDelay from INI is 1000 ms",
             "RestartOutDuration from INI is 2200 ms",
         }) {
        // Streaming the text names the missing line in the failure output.
        EXPECT_TRUE(Contains(lines, LogLine("INFO", text))) << text;
    }
}

// On type 7 an empty section still ends with every motor at step/dir mode 1. The default turns
// cloned steps on, as the type 0 log above shows, so the type 7 rule turns them off.
TEST_F(SettingsLoad, EmptySectionOnVexl169UsesItsNamesAndDropsClonedSteps) {
    WriteSection({});
    vexlSettings settings;
    // Revision 0 is enough here: the model table drops cloned steps on type 7 whatever the
    // revision.
    std::vector<std::string> lines = Load(settings, 7, 0);
    for (int m = 0; m < vexlSettings::kMotorCount; ++m)
        EXPECT_EQ(settings.motorStepDirMode[m], 1) << m;
    EXPECT_EQ(settings.enableClonedSteps, 0);
    // The override warning must be the only complaint, and the INFO line checked next reports the
    // final state, Disabled, not the default that was overridden.
    EXPECT_EQ(Complaints(lines),
              std::vector<std::string>{
                  LogLine("WARNING", "OVERRIDING EnableClonedSteps to 'disabled' for VEXL-169")});
    EXPECT_TRUE(Contains(lines, LogLine("INFO", "Cloned Step Pulses is Disabled")));
}

// One test case. The profile spoils a single value, and the case gives the device to load for, an
// accessor for the field that value lands in, the value that field must end at, and the one
// complaint Load must write.
struct BadValue {
    // The section lines to write. The last one carries the bad value, and PrintTo uses it as the
    // case's name.
    std::vector<std::string> profile;
    int type;
    int pcbRevision;
    // Each case passes a captureless lambda, which converts to this plain function pointer, so a
    // case can pick any int field or array element without a shared field index.
    int (*field)(const vexlSettings&);
    int expected;
    const char* level;
    std::string line;
};

// GoogleTest finds this overload through argument-dependent lookup and uses it to name a failing
// case. It calls back(), so every case needs at least one profile line.
void PrintTo(const BadValue& c, std::ostream* os) {
    *os << c.profile.back() << " on " << c.type;
}

class SettingsBadValue : public SettingsFixture, public ::testing::WithParamInterface<BadValue> {};

// Exactly one complaint is allowed, so each case picks a type and revision on which no other rule
// fires. For example, SpindleRPMMode=5 and EncoderCfg=7 are tried on type 3, which keeps the
// encoder, so the range check is the only thing that rejects them.
TEST_P(SettingsBadValue, EndsInDefaultWithItsLine) {
    const BadValue& c = GetParam();
    WriteSection(c.profile);
    vexlSettings settings;
    // pcbRevision matters only for rules that depend on the board revision, such as the encoder
    // rule on type 0.
    std::vector<std::string> lines = Load(settings, c.type, c.pcbRevision);
    EXPECT_EQ(c.field(settings), c.expected);
    // The expected line repeats the raw value as read, including negatives such as -20 and -7, and
    // then the default that replaced it.
    EXPECT_EQ(Complaints(lines), std::vector<std::string>{LogLine(c.level, c.line)});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Ranges, SettingsBadValue, ::testing::Values(
    BadValue{{"ChargePumpFreq=15001"}, 0, 0, [](const vexlSettings& s) { return s.chargePumpFreq; }, 12500, "ERROR", "Invalid Charge Pump Freq in INI 15001, set to 12500"},
    BadValue{{"ChargePumpFreq=19"}, 0, 0, [](const vexlSettings& s) { return s.chargePumpFreq; }, 12500, "ERROR", "Invalid Charge Pump Freq in INI 19, set to 12500"},
    BadValue{{"ChargePumpFreq=-20"}, 0, 0, [](const vexlSettings& s) { return s.chargePumpFreq; }, 12500, "ERROR", "Invalid Charge Pump Freq in INI -20, set to 12500"},
    BadValue{{"Motor0_PulseWidth=7"}, 0, 0, [](const vexlSettings& s) { return s.motorPulseWidth[0]; }, 5, "ERROR", "Invalid pulsewidth in INI, motor 0, value 7, override to default 5"},
    BadValue{{"Motor3_PulseWidth=-10"}, 0, 0, [](const vexlSettings& s) { return s.motorPulseWidth[3]; }, 5, "ERROR", "Invalid pulsewidth in INI, motor 3, value -10, override to default 5"},
    BadValue{{"UseIniThreadLimits=1", "ThreadingRPMHigh=26"}, 0, 0, [](const vexlSettings& s) { return s.threadingRPMHigh; }, 25, "ERROR", "Invalid ThreadingRPMHigh in INI 26, override to 25 percent"},
    BadValue{{"UseIniThreadLimits=1", "ThreadingRPMLow=-1"}, 0, 0, [](const vexlSettings& s) { return s.threadingRPMLow; }, 50, "ERROR", "Invalid ThreadingRPMLow in INI -1, override to 50 percent"},
    BadValue{{"PWMFreq=24"}, 0, 0, [](const vexlSettings& s) { return s.pwmFreq; }, 100, "ERROR", "Invalid spindle PWM Freq in INI 24, set to 100"},
    BadValue{{"PWMMinDutyCycle=51"}, 0, 0, [](const vexlSettings& s) { return s.pwmMinDutyCycle; }, 5, "ERROR", "Invalid PWM Min Duty Cycle in INI 51, set to 5"},
    BadValue{{"SpindleMaxPulseFreq=25001"}, 0, 0, [](const vexlSettings& s) { return s.spindleMaxPulseFreq; }, 1000, "ERROR", "Invalid SpindleMaxPulseFreq in INI 25001, override to 1000 Hz"},
    BadValue{{"SpindleRPMMode=5"}, 3, 0, [](const vexlSettings& s) { return s.spindleRPMMode; }, 0, "ERROR", "Invalid Spindle RPM Mode in INI 5, set to 0"},
    BadValue{{"SpindleRPMMode=-7"}, 3, 0, [](const vexlSettings& s) { return s.spindleRPMMode; }, 0, "ERROR", "Invalid Spindle RPM Mode in INI -7, set to 0"},
    BadValue{{"EncoderCfg=7"}, 3, 0, [](const vexlSettings& s) { return s.encoderCfg; }, 0, "ERROR", "Invalid EncoderCfg in INI 7, override to 0 "},
    BadValue{{"EncoderLineCnt=0"}, 3, 0, [](const vexlSettings& s) { return s.encoderLineCnt; }, 100, "ERROR", "Invalid EncoderLineCnt in INI 0, override to 100 "},
    BadValue{{"EncoderLineCnt=5001"}, 3, 0, [](const vexlSettings& s) { return s.encoderLineCnt; }, 100, "ERROR", "Invalid EncoderLineCnt in INI 5001, override to 100 "},
    BadValue{{"JogBufferLen=99"}, 0, 0, [](const vexlSettings& s) { return s.jogBufferLen; }, 150, "ERROR", "Invalid Jog Buffer Len in INI 99, set to 150"},
    BadValue{{"GCodeBufferLen=1001"}, 0, 0, [](const vexlSettings& s) { return s.gCodeBufferLen; }, 250, "ERROR", "Invalid GCode Buffer Len in INI 1001, set to 250"},
    BadValue{{"StartupConfigDelay=-250"}, 0, 0, [](const vexlSettings& s) { return s.startupConfigDelay; }, 250, "ERROR", "Invalid Startup Config Delay in INI -250, set to 250"},
    BadValue{{"PacketTimeout=2001"}, 0, 0, [](const vexlSettings& s) { return s.packetTimeout; }, 1000, "ERROR", "Invalid Packet Timeout in INI 2001, set to 1000"},
    BadValue{{"BumpTimeout=19"}, 0, 0, [](const vexlSettings& s) { return s.bumpTimeout; }, 50, "ERROR", "Invalid BumpTimeout in INI 19, override to 50 ms"},
    BadValue{{"RestartOutDelay=10001"}, 0, 0, [](const vexlSettings& s) { return s.restartOutDelay; }, 1000, "ERROR", "Invalid RestartOutDelay in INI 10001, override to 1000 ms"},
    BadValue{{"RestartOutDuration=-1"}, 0, 0, [](const vexlSettings& s) { return s.restartOutDuration; }, 2200, "ERROR", "Invalid RestartOutDuration in INI -1, override to 2200 ms"}));

// Each case asks for something its model lacks, and the warning names the model. Type -1 with
// revision -1 is reported as an unknown device. StepDirCom=-3 on type 2 still triggers the +5V
// warning, so any nonzero value counts as asking for +5V.
INSTANTIATE_TEST_SUITE_P(ModelForbidden, SettingsBadValue, ::testing::Values(
    BadValue{{"StepDirCom=1"}, 0, 1, [](const vexlSettings& s) { return s.stepDirCom; }, 0, "WARNING", "Step/Dir Common is set to +5V for VEXL-150, overriding to GND"},
    BadValue{{"StepDirCom=-3"}, 2, 1, [](const vexlSettings& s) { return s.stepDirCom; }, 0, "WARNING", "Step/Dir Common is set to +5V for VEXL-151, overriding to GND"},
    BadValue{{"ExpandedInputsMode=1"}, 5, 0, [](const vexlSettings& s) { return s.expandedInputsMode; }, 0, "WARNING", "ExpandedInputsMode is enabled for VEXL-158, overriding to disabled"},
    BadValue{{"ExpandedInputsMode=1"}, -1, -1, [](const vexlSettings& s) { return s.expandedInputsMode; }, 0, "WARNING", "ExpandedInputsMode is enabled for Unknown VEXL device, overriding to disabled"},
    BadValue{{"ZoduderirMode=1"}, 0, 0, [](const vexlSettings& s) { return s.zoduderirMode; }, 0, "WARNING", "ZoduderirMode is enabled for VEXL-150, overriding to disabled"},
    BadValue{{"EnableClonedSteps=1"}, 7, 0, [](const vexlSettings& s) { return s.enableClonedSteps; }, 0, "WARNING", "OVERRIDING EnableClonedSteps to 'disabled' for VEXL-169"},
    BadValue{{"EncoderCfg=3"}, 0, 0, [](const vexlSettings& s) { return s.encoderCfg; }, 0, "WARNING", "Encoder Mode from INI file 3 ('Single Track w/o Index') not supported, overriding"},
    BadValue{{"EncoderCfg=1"}, 4, 3, [](const vexlSettings& s) { return s.encoderCfg; }, 0, "WARNING", "Encoder Mode from INI file 1 ('Encoder w/o Index') not supported, overriding"},
    BadValue{{"SpindleRPMMode=4"}, 2, 0, [](const vexlSettings& s) { return s.spindleRPMMode; }, 0, "WARNING", "Spindle RPM Mode in INI 4 (Measure RPM from Encoder) not supported, overriding"}));

// Names that match no list entry. A spindle mode or pin falls back to 0 with a warning. An unknown
// or empty step/dir name is reported as an error with index -1, and motor 0 then ends at mode 1.
// The empty value after '=' is rejected like any other unknown name.
INSTANTIATE_TEST_SUITE_P(Names, SettingsBadValue, ::testing::Values(
    BadValue{{"SpindleSpeedMode=Pin16"}, 0, 0, [](const vexlSettings& s) { return s.spindleSpeedMode; }, 0, "WARNING", "Spindle Speed Mode from INI file ('Pin16') not valid, overriding"},
    BadValue{{"SpindlePin=Output1"}, 0, 0, [](const vexlSettings& s) { return s.spindlePin; }, 0, "WARNING", "Spindle pin from INI file ('Output1') not valid, overriding"},
    BadValue{{"Motor0_StepDirMode=Odd"}, 3, 0, [](const vexlSettings& s) { return s.motorStepDirMode[0]; }, 1, "ERROR", "Invalid/missing stepdirmode in INI, motor 0, value 'Odd' (-1)"},
    BadValue{{"Motor0_StepDirMode="}, 0, 0, [](const vexlSettings& s) { return s.motorStepDirMode[0]; }, 1, "ERROR", "Invalid/missing stepdirmode in INI, motor 0, value '' (-1)"}));
// clang-format on

TEST_F(SettingsLoad, TextLongerThanItsBufferIsCutAndRejected) {
    // The text is 63 characters and starts with a valid mode name. Only 24 characters, "PWM" plus
    // 21 x's, are kept, and that cut text matches no name.
    const std::string longText = "PWM" + std::string(60, 'x');
    // Pin16 by itself is a valid type 0 pin, as the case-matching test shows. It ends at 0 only
    // because the rejected mode leaves mode 0, and the mode-none rule then clears the pin. That is
    // why only the mode warning is checked, not the number of complaints.
    WriteSection({"SpindleSpeedMode=" + longText, "SpindlePin=Pin16"});
    vexlSettings settings;
    std::vector<std::string> lines = Load(settings, 0, 0);
    EXPECT_EQ(settings.spindleSpeedMode, 0);
    EXPECT_EQ(settings.spindlePin, 0);
    // 24 characters reach the line: the buffer holds 25 with the terminator.
    EXPECT_TRUE(Contains(lines, LogLine("WARNING", "Spindle Speed Mode from INI file ('" +
                                                       longText.substr(0, 24) +
                                                       "') not valid, overriding")));
}

// Flags have no invalid range. Any nonzero value, negatives included, is stored as 1, 0 stays 0,
// and no complaint is written.
TEST_F(SettingsLoad, FlagsCountAnyNonZeroValueAsOne) {
    WriteSection(
        {"EnableMotionDebugLog=5", "EncoderReversed=-1", "PWMPolarity=0", "Motor1_StepPolarity=9"});
    vexlSettings settings;
    std::vector<std::string> lines = Load(settings, 3, 0);
    // The INFO line checked below shows the stored 1, not the 5 that was in the profile.
    EXPECT_EQ(settings.enableMotionDebugLog, 1);
    EXPECT_EQ(settings.encoderReversed, 1);
    EXPECT_EQ(settings.pwmPolarity, 0);
    EXPECT_EQ(settings.motorStepPolarity[1], 1);
    EXPECT_TRUE(Contains(lines, LogLine("INFO", "EnableMotionDebugLog from INI is enabled")));
    EXPECT_TRUE(Contains(lines, LogLine("INFO", "Encoder Reversed 1")));
    EXPECT_TRUE(Complaints(lines).empty());
}

// Keys and value names are both compared without regard to case. "pIN16" gives pin 1 and every
// spelling of "odd" gives mode 2. Because all four motors end at the same mode, the rule that
// makes motors follow motor 0 stays silent.
TEST_F(SettingsLoad, ValueNamesAndKeysMatchWithoutRegardToCase) {
    WriteSection({"spindlespeedmode=pwm", "SPINDLEPIN=pIN16", "motor0_stepdirmode=ODD",
                  "Motor1_StepDirMode=odd", "Motor2_StepDirMode=oDd", "Motor3_StepDirMode=Odd"});
    vexlSettings settings;
    std::vector<std::string> lines = Load(settings, 0, 0);
    EXPECT_EQ(settings.spindleSpeedMode, 1);
    EXPECT_EQ(settings.spindlePin, 1);
    for (int m = 0; m < vexlSettings::kMotorCount; ++m)
        EXPECT_EQ(settings.motorStepDirMode[m], 2) << m;
    EXPECT_EQ(Complaints(lines), std::vector<std::string>{});
    // The INFO line prints the pin's listed spelling, Pin16, not the spelling in the profile.
    EXPECT_TRUE(Contains(lines, LogLine("INFO", "Spindle Speed Mode 1, Pin 1 (Pin16)")));
}

// Without UseIniThreadLimits, both keys are ignored, even though 10 and 20 would be in range, and
// the defaults 25 and 50 stay.
TEST_F(SettingsLoad, ThreadLimitsAreReadOnlyWhenTheProfileAsksForThem) {
    WriteSection({"ThreadingRPMHigh=10", "ThreadingRPMLow=20"});
    vexlSettings settings;
    std::vector<std::string> lines = Load(settings, 0, 0);
    EXPECT_EQ(settings.threadingRPMHigh, 25);
    EXPECT_EQ(settings.threadingRPMLow, 50);

    // The same settings object is loaded a second time, so this also checks that Load replaces
    // every value from the first load. With the flag on, 0 is an accepted high limit, while 26 is
    // rejected as shown in the Ranges cases.
    WriteSection({"UseIniThreadLimits=1", "ThreadingRPMHigh=0", "ThreadingRPMLow=50"});
    lines = Load(settings, 0, 0);
    EXPECT_EQ(settings.useIniThreadLimits, 1);
    EXPECT_EQ(settings.threadingRPMHigh, 0);
    EXPECT_EQ(settings.threadingRPMLow, 50);
    EXPECT_TRUE(Contains(lines, LogLine("INFO", "ThreadingRPMHigh from INI is 0 percent")));
    EXPECT_FALSE(Contains(lines, LogLine("INFO", "Threading RPM limits - Override INI file, "
                                                 "use defaults")));
}

// When SpindleRPMMode is missing, the old flag set to 1 maps to mode 2.
TEST_F(SettingsLoad, OldTrueRpmFlagStandsInOnlyForAMissingRpmMode) {
    WriteSection({"SpindleReportTrueRPM=1"});
    vexlSettings settings;
    std::vector<std::string> lines = Load(settings, 0, 0);
    EXPECT_EQ(settings.spindleRPMMode, 2);
    EXPECT_TRUE(Contains(lines, LogLine("INFO", "Spindle RPM Mode in INI 2 (Estimate RPM from "
                                                "PWM/PulseFreq output)")));

    // Once SpindleRPMMode is present, its value 1 wins over the old flag, and the override line is
    // not written.
    WriteSection({"SpindleReportTrueRPM=1", "SpindleRPMMode=1"});
    lines = Load(settings, 0, 0);
    EXPECT_EQ(settings.spindleRPMMode, 1);
    EXPECT_FALSE(Contains(
        lines, LogLine("INFO", "Overriding Spindle RPM Mode from OLDER Spindle Report True RPM")));
}

// The invalid mode 9 is replaced as in the Ranges cases, but no summary INFO line for the RPM mode
// is written at all. The prefix is checked with starts_with, which needs C++20, so the line cannot
// slip through with any value.
TEST_F(SettingsLoad, InvalidRpmModeWritesNoInfoLine) {
    WriteSection({"SpindleRPMMode=9"});
    vexlSettings settings;
    std::vector<std::string> lines = Load(settings, 0, 0);
    for (const std::string& line : lines)
        EXPECT_FALSE(line.starts_with("VEXL [INFO]: Spindle RPM Mode in INI")) << line;
}

} // namespace
