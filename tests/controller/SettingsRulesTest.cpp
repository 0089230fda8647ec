// The model rules of the settings: features a model lacks are switched off,
// motors share motor 0's step/dir mode, and the spindle's mode and pin are
// made consistent.
#include "SettingsFixture.h"

namespace {

// The table row for one device. The int members after the revision are the value each
// model-dependent setting must end at when the profile asks for every feature at once.
struct ModelCase {
    int type;
    int pcbRevision;
    // Expected after asking for every feature at once.
    int stepDirCom, expandedInputs, zoduderir, encoder, clonedSteps;
};

// Names a failing case by its device.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << "type " << c.type << " rev " << c.pcbRevision;
}

class SettingsModelRules : public SettingsFixture,
                           public ::testing::WithParamInterface<ModelCase> {};

// encoderCfg=5 and spindleRPMMode=4 are kept or dropped together under the single encoder column.
// Each of them writes its own warning when dropped, so the encoder counts twice.
TEST_P(SettingsModelRules, KeepOnlyWhatTheModelSupports) {
    const ModelCase& c = GetParam();
    WriteSection({"StepDirCom=1", "ExpandedInputsMode=1", "ZoduderirMode=1", "EncoderCfg=5",
                  "SpindleRPMMode=4", "EnableClonedSteps=1"});
    vexlSettings settings;
    std::vector<std::string> lines = Load(settings, c.type, c.pcbRevision);
    EXPECT_EQ(settings.stepDirCom, c.stepDirCom);
    EXPECT_EQ(settings.expandedInputsMode, c.expandedInputs);
    EXPECT_EQ(settings.zoduderirMode, c.zoduderir);
    // The encoder column holds a flag, so the expected raw values come from the profile: 5 if kept
    // and 0 if dropped, and likewise 4 or 0 for the RPM mode.
    EXPECT_EQ(settings.encoderCfg, c.encoder ? 5 : 0);
    EXPECT_EQ(settings.spindleRPMMode, c.encoder ? 4 : 0);
    EXPECT_EQ(settings.enableClonedSteps, c.clonedSteps);
    // One warning per feature taken away.
    const size_t dropped =
        size_t(!c.stepDirCom + !c.expandedInputs + !c.zoduderir + 2 * !c.encoder + !c.clonedSteps);
    // Worked example for type 7 at revision 0, whose row is 1, 0, 0, 1, 0: dropped = 0 + 1 + 1 +
    // 2*0 + 1 = 3 warnings.
    EXPECT_EQ(Complaints(lines).size(), dropped);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Models, SettingsModelRules, ::testing::Values(
    //        type rev  sdc exp zod enc cloned
    ModelCase{0,  -1,   0,  1,  0,  0,  1},  // VEXL-150, revision unknown
    ModelCase{0,   0,   0,  1,  0,  0,  1},
    ModelCase{0,   1,   0,  1,  1,  1,  1},
    ModelCase{1,   0,   0,  1,  0,  0,  1},  // VEXL-165
    ModelCase{1,   7,   0,  1,  1,  1,  1},
    ModelCase{2,   1,   0,  1,  0,  0,  1},  // VEXL-151
    ModelCase{3,   0,   1,  0,  0,  1,  1},  // VEXL-168
    ModelCase{4,   1,   1,  1,  0,  0,  1},  // VEXL-153
    ModelCase{5,   0,   1,  0,  0,  1,  1},  // VEXL-158
    ModelCase{6,   0,   1,  1,  0,  1,  1},  // VEXL-157
    ModelCase{7,   0,   1,  0,  0,  1,  0},  // VEXL-169
    ModelCase{8,   0,   0,  0,  0,  1,  1},  // VEXL-170
    ModelCase{-1, -1,   0,  0,  0,  0,  1},  // no device known
    ModelCase{131, 0,   1,  0,  0,  1,  1},  // VEXL-168 boot loader
    ModelCase{255, -1,  0,  0,  0,  0,  1}));
// clang-format on

struct StepDirCase {
    // Used only as the printed case name.
    const char* name;
    std::vector<std::string> profile;
    int type;
    // The step/dir mode each motor must end at, in motor order.
    int modes[4];
    const char* level; // nullptr: no complaint
    const char* line;
};

void PrintTo(const StepDirCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsStepDir : public SettingsFixture,
                        public ::testing::WithParamInterface<StepDirCase> {};

// Each case gives at most one complaint. Even is 1 and odd is 2 on type 0, so motor 2's 2 is
// forced to motor 0's 1. None on motor 0 becomes Even, and that warning text ends in a newline. On
// type 7, None is not a name, so motor 3 gets an error and ends at 1 with no forcing warning,
// while the other motors keep Swapped, which is 2.
TEST_P(SettingsStepDir, MotorsFollowMotorZero) {
    const StepDirCase& c = GetParam();
    WriteSection(c.profile);
    vexlSettings settings;
    std::vector<std::string> lines = Load(settings, c.type, 0);
    for (int m = 0; m < vexlSettings::kMotorCount; ++m)
        EXPECT_EQ(settings.motorStepDirMode[m], c.modes[m]) << "motor " << m;
    std::vector<std::string> expected;
    // A null level leaves the expected list empty, so any complaint at all fails the case.
    if (c.level != nullptr)
        expected.push_back(LogLine(c.level, c.line));
    EXPECT_EQ(Complaints(lines), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Modes, SettingsStepDir, ::testing::Values(
    StepDirCase{"OtherModeIsForced", {"Motor0_StepDirMode=Even", "Motor2_StepDirMode=odd"}, 0, {1, 1, 1, 1},
                "WARNING", "Forcing motor 2 Step/Dir mode (was 2) to same as motor 0 (1)"},
    StepDirCase{"NoneBecomesEven", {"Motor0_StepDirMode=None"}, 0, {1, 1, 1, 1},
                "WARNING", "Overriding motor 0 step/dir mode 0 to 'Even'\n"},
    StepDirCase{"InvalidMotorZeroLeadsWithModeOne", {"Motor0_StepDirMode=Fast", "Motor1_StepDirMode=Even"}, 2, {1, 1, 1, 1},
                "ERROR", "Invalid/missing stepdirmode in INI, motor 0, value 'Fast' (-1)"},
    StepDirCase{"NoneOnTwoNameListIsInvalid", {"EnableClonedSteps=0", "Motor0_StepDirMode=Swapped", "Motor1_StepDirMode=Swapped", "Motor2_StepDirMode=Swapped", "Motor3_StepDirMode=None"}, 7, {2, 2, 2, 1},
                "ERROR", "Invalid/missing stepdirmode in INI, motor 3, value 'None' (-1)"}));
// clang-format on

using SettingsClonedSteps = SettingsFixture;

// Type 3 accepts motors 0 to 2 swapped with motor 3 normal only when cloned steps are on. With
// cloned steps off, and on type 7, motor 3 is forced to motor 0's 2. The INFO line that allows the
// mix and the forcing warning must never both appear.
TEST_F(SettingsClonedSteps, Vexl168KeepsItsMixOnlyWithClonedSteps) {
    const std::vector<std::string> mix = {
        "Motor0_StepDirMode=Swapped", "Motor1_StepDirMode=Swapped", "Motor2_StepDirMode=Swapped",
        "Motor3_StepDirMode=Normal"};
    struct Case {
        int type;
        const char* cloned;
        int motor3;
    } cases[] = {{3, "EnableClonedSteps=1", 1}, {3, "EnableClonedSteps=0", 2}, {7, "", 2}};
    for (const Case& c : cases) {
        std::vector<std::string> profile = mix;
        profile.push_back(c.cloned);
        WriteSection(profile);
        vexlSettings settings;
        std::vector<std::string> lines = Load(settings, c.type, 0);
        // The trace applies to the EXPECT lines after it, so each failure names the type and the
        // cloned-steps line.
        SCOPED_TRACE(std::to_string(c.type) + " " + c.cloned);
        EXPECT_EQ(settings.motorStepDirMode[0], 2);
        EXPECT_EQ(settings.motorStepDirMode[3], c.motor3);
        const bool allowed =
            Contains(lines, LogLine("INFO", "Allowing VEXL-168 special case cloned step, "
                                            "motor0,1,2=swapped, motor3=normal"));
        // Allowing the mix keeps motor 3 at 1, which is the only case in which the INFO line may
        // appear.
        EXPECT_EQ(allowed, c.motor3 == 1);
        EXPECT_EQ(Contains(lines, LogLine("WARNING", "Forcing motor 3 Step/Dir mode (was 1) to "
                                                     "same as motor 0 (2)")),
                  c.motor3 == 2);
    }
}

// One spindle case. info is the summary line that must appear, and line2 is a second warning that
// only appears because of the first complaint.
struct SpindleCase {
    const char* name;
    int type;
    const char* mode;
    const char* pin;
    int expectedMode, expectedPin;
    const char* level; // nullptr: no complaint
    const char* line;
    const char* info;
    const char* line2 = nullptr; // a second complaint that follows from the first
};

void PrintTo(const SpindleCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsSpindle : public SettingsFixture,
                        public ::testing::WithParamInterface<SpindleCase> {};

// The profile turns cloned steps off so that type 7 adds no cloned-steps warning. Pin numbers
// depend on the model: Pin1 on type 0 and Output3 on type 3 are both 4, and Output4 on type 7 is
// 5.
TEST_P(SettingsSpindle, ModeAndPinAgree) {
    const SpindleCase& c = GetParam();
    WriteSection({std::string("SpindleSpeedMode=") + c.mode, std::string("SpindlePin=") + c.pin,
                  "EnableClonedSteps=0"});
    vexlSettings settings;
    // Revision 1 keeps type 0's encoder and zoduderir features, which does not matter for the
    // spindle rules.
    std::vector<std::string> lines = Load(settings, c.type, 1);
    EXPECT_EQ(settings.spindleSpeedMode, c.expectedMode);
    EXPECT_EQ(settings.spindlePin, c.expectedPin);
    std::vector<std::string> expected;
    if (c.level != nullptr)
        expected.push_back(LogLine(c.level, c.line));
    // The second complaint is always a WARNING. In the Pin16-on-type-3 case, rejecting the pin
    // leaves PWM with pin NONE, which is what triggers that second warning.
    if (c.line2 != nullptr)
        expected.push_back(LogLine("WARNING", c.line2));
    EXPECT_EQ(Complaints(lines), expected);
    // Every case ends by reporting its final mode and pin. In the "Invalid" case on type 3, the
    // name parses without a name warning and is then rejected as Output4.
    EXPECT_TRUE(Contains(lines, LogLine("INFO", c.info))) << c.info;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, SettingsSpindle, ::testing::Values(
    SpindleCase{"PwmWithoutPin", 0, "PWM", "None", 0, 0, "WARNING", "Spindle mode PWM/FREQ (1) but pin is NONE, override mode to NONE", "Spindle Speed Mode 0, Pin 0 (None)"},
    SpindleCase{"PinWithoutMode", 0, "None", "Pin14", 0, 0, "WARNING", "Spindle mode NONE but pin != NONE (2), override pin to NONE", "Spindle Speed Mode 0, Pin 0 (None)"},
    SpindleCase{"PulseFreqToVexl385", 0, "PulseFreq", "VEXL-385", 0, 0, "ERROR", "Spindle mode FREQ and pin is VEXL-385, override mode and pin to NONE", "Spindle Speed Mode 0, Pin 0 (None)"},
    SpindleCase{"PwmToVexl385", 0, "PWM", "VEXL-385", 1, 3, nullptr, nullptr, "Spindle Speed Mode 1, Pin 3 (VEXL-385)"},
    SpindleCase{"Pin1OnVexl165", 1, "PWM", "Pin1", 0, 0, "ERROR", "Spindle pin is Pin1 on VEXL-165 device, override mode and pin to NONE", "Spindle Speed Mode 0, Pin 0 (None)"},
    SpindleCase{"Pin1OnVexl150", 0, "PulseFreq", "Pin1", 2, 4, nullptr, nullptr, "Spindle Speed Mode 2, Pin 4 (Pin1)"},
    SpindleCase{"LastPinOnVexl168", 3, "PWM", "Invalid", 0, 0, "ERROR", "Spindle pin is Output4 on VEXL-168 device, override mode and pin to NONE", "Spindle Speed Mode 0, Pin 0 (None)"},
    SpindleCase{"Output3OnVexl168", 3, "PWM", "Output3", 1, 4, nullptr, nullptr, "Spindle Speed Mode 1, Pin 4 (Output3)"},
    SpindleCase{"Output4OnVexl169", 7, "PWM", "Output4", 1, 5, nullptr, nullptr, "Spindle Speed Mode 1, Pin 5 (Output4)"},
    SpindleCase{"PulseFreqToBuiltInOnVexl169", 7, "PulseFreq", "BuiltInPWM", 0, 0, "ERROR", "Spindle mode FREQ and pin is VEXL-385, override mode and pin to NONE", "Spindle Speed Mode 0, Pin 0 (None)"},
    SpindleCase{"OtherModelsPinNameOnVexl168", 3, "PWM", "Pin16", 0, 0, "WARNING", "Spindle pin from INI file ('Pin16') not valid, overriding", "Spindle Speed Mode 0, Pin 0 (None)",
                "Spindle mode PWM/FREQ (1) but pin is NONE, override mode to NONE"}));
// clang-format on

} // namespace
