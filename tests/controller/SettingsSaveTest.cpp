// Writing the settings back: every key in its order, names from the model's
// lists, and a load after a save giving the same values.
#include "SettingsFixture.h"

namespace {

using SettingsSave = SettingsFixture;

// The key order Save must write: eight logging flags, then LastDevice if requested, then the
// general keys, then three keys per motor, then the tail. UseIniThreadLimits does not appear,
// which is why the round-trip test writes it by hand.
std::vector<std::string> ExpectedKeys(bool withLastDevice) {
    std::vector<std::string> keys = {"EnableMotionDebugLog",    "EnablePositionDebugLog",
                                     "EnableIODebugLog",        "EnablePacketDebugLog",
                                     "LogPacketsWhileDisabled", "EnableIndexToLog",
                                     "EnableTimingToLog",       "EnableEncoderInputsToLog"};
    // LastDevice goes after the logging flags only when Save adds it. A key already in the file
    // keeps its place.
    if (withLastDevice)
        keys.push_back("LastDevice");
    for (const char* key : {"DebugDevice",
                            "Debug",
                            "ExpandedInputsMode",
                            "ZoduderirMode",
                            "ChargePumpFreq",
                            "ChargePumpOnAlways",
                            "EnableClonedSteps",
                            "ThreadingRPMHigh",
                            "ThreadingRPMLow",
                            "SpindleSpeedMode",
                            "SpindlePin",
                            "PWMFreq",
                            "PWMMinDutyCycle",
                            "PWMPolarity",
                            "SpindleMaxPulseFreq",
                            "SpindleRPMMode",
                            "SpindleDriveSpindleStatus",
                            "JogBufferLen",
                            "GCodeBufferLen",
                            "StartupConfigDelay",
                            "EncoderCfg",
                            "EncoderLineCnt",
                            "EncoderReversed",
                            "EncoderTachActiveLow",
                            "PacketTimeout",
                            "BumpTimeout"})
        keys.push_back(key);
    // Keys are grouped by motor, so the order runs Motor0_StepDirMode, Motor0_StepPolarity,
    // Motor0_PulseWidth, then Motor1_StepDirMode and so on.
    for (int m = 0; m < 4; ++m) {
        for (const char* suffix : {"_StepDirMode", "_StepPolarity", "_PulseWidth"})
            keys.push_back("Motor" + std::to_string(m) + suffix);
    }
    for (const char* key : {"StepDirCom", "RestartOutDelay", "RestartOutDuration", "IncidentReports"})
        keys.push_back(key);
    return keys;
}

TEST_F(SettingsSave, WritesEveryKeyInOrder) {
    WriteSection({});
    vexlSettings settings;
    // Device 2 is known, so LastDevice is written with that value.
    settings.Save(0, 2);
    EXPECT_EQ(SectionKeys(), ExpectedKeys(true));
    EXPECT_EQ(ReadInt("LastDevice"), 2);
}

TEST_F(SettingsSave, UnknownDeviceLeavesLastDeviceAlone) {
    WriteSection({"LastDevice=5"});
    vexlSettings settings;
    // Device -1 is unknown, so Save writes no LastDevice value.
    settings.Save(0, -1);
    std::vector<std::string> keys = ExpectedKeys(false);
    keys.insert(keys.begin(), "LastDevice"); // already in the file, kept in place
    EXPECT_EQ(SectionKeys(), keys);
    EXPECT_EQ(ReadInt("LastDevice"), 5);
}

// Settings loaded for the last model while no board answered are written back
// in that model's names, and the model stays the last one.
TEST_F(SettingsSave, WithoutABoardTheLastModelsNamesAreKept) {
    WriteSection({"LastDevice=3"});
    vexlSettings settings;
    settings.motorStepDirMode[0] = 2;
    settings.spindleSpeedMode = 1;
    settings.spindlePin = 1;
    // Passing false makes Save use type 3's names: mode 2 is written as "Swapped" and pin 1 as
    // "Output1".
    settings.Save(0, 3, false);
    EXPECT_EQ(ReadInt("LastDevice"), 3);
    EXPECT_EQ(ReadText("Motor0_StepDirMode"), "Swapped");
    EXPECT_EQ(ReadText("SpindlePin"), "Output1");
}

// Several values sit at the edge of their ranges, one step from the values the Ranges cases
// reject: 15000, 25, 50, 5000, 2000 and 20. A high thread limit of 0 is allowed because
// UseIniThreadLimits is set.
TEST_F(SettingsSave, LoadAfterSaveOnVexl169GivesTheSameValues) {
    // "UseIniThreadLimits" is never written; the user sets it by hand.
    WriteSection({"UseIniThreadLimits=1"});
    vexlSettings saved;
    saved.useIniThreadLimits = 1;
    saved.enableMotionDebugLog = 1;
    saved.enableIndexToLog = 1;
    // Cloned steps off and all four motors at mode 2 keep the type 7 rules silent, so the reload
    // can give no complaint.
    saved.enableClonedSteps = 0;
    saved.motorStepDirMode[0] = saved.motorStepDirMode[1] = 2;
    saved.motorStepDirMode[2] = saved.motorStepDirMode[3] = 2;
    saved.motorStepPolarity[2] = 1;
    saved.motorPulseWidth[1] = 20;
    saved.stepDirCom = 1;
    saved.chargePumpFreq = 15000;
    saved.chargePumpOnAlways = 1;
    saved.threadingRPMHigh = 0;
    saved.threadingRPMLow = 17;
    saved.spindleSpeedMode = 1;
    saved.spindlePin = 5;
    saved.pwmFreq = 25;
    saved.pwmMinDutyCycle = 50;
    saved.pwmPolarity = 0;
    saved.spindleMaxPulseFreq = 25000;
    // Type 7 keeps the encoder, so RPM mode 4 and encoder mode 6 survive the reload.
    saved.spindleRPMMode = 4;
    saved.spindleDriveSpindleStatus = 1;
    saved.encoderCfg = 6;
    saved.encoderLineCnt = 5000;
    saved.encoderReversed = 1;
    saved.encoderTachActiveLow = 1;
    saved.jogBufferLen = 500;
    saved.gCodeBufferLen = 100;
    saved.startupConfigDelay = 1000;
    saved.packetTimeout = 2000;
    saved.bumpTimeout = 20;
    saved.restartOutDelay = 0;
    saved.restartOutDuration = 10000;
    saved.debugLevel = 3;
    saved.debugDevice = 1;
    saved.Save(0, 7);

    EXPECT_EQ(ReadText("Motor0_StepDirMode"), "Swapped");
    EXPECT_EQ(ReadText("SpindleSpeedMode"), "PWM");
    // Pin 5 is written as Output4, the same pin the spindle rules accept on type 7.
    EXPECT_EQ(ReadText("SpindlePin"), "Output4");
    EXPECT_EQ(ReadInt("Debug"), 3);
    EXPECT_EQ(ReadInt("DebugDevice"), 1);

    vexlSettings loaded;
    // The reload uses revision 0. Nothing saved here depends on the revision on type 7.
    std::vector<std::string> lines = Load(loaded, 7, 0);
    EXPECT_EQ(LoadedValues(loaded), LoadedValues(saved));
    EXPECT_EQ(Complaints(lines), std::vector<std::string>{});
}

// Every type from -1 to 8 must have a name for step/dir mode 2 and for spindle mode 1 with pin 1,
// and loading for the same type must read those names back to the same numbers.
TEST_F(SettingsSave, EveryModelReadsBackItsOwnNames) {
    for (int type = -1; type <= 8; ++type) {
        SCOPED_TRACE(type);
        // Cloned steps are off in both the file and the object, so type 7's rule neither warns nor
        // changes a value.
        WriteSection({"EnableClonedSteps=0"});
        vexlSettings saved;
        saved.enableClonedSteps = 0;
        saved.spindleSpeedMode = 1;
        saved.spindlePin = 1;
        for (int m = 0; m < vexlSettings::kMotorCount; ++m)
            saved.motorStepDirMode[m] = 2;
        saved.Save(0, type);
        vexlSettings loaded;
        std::vector<std::string> lines = Load(loaded, type, 0);
        EXPECT_EQ(LoadedValues(loaded), LoadedValues(saved));
        EXPECT_EQ(Complaints(lines), std::vector<std::string>{});
    }
}

// Type 131 is stored as LastDevice 3 and written with type 3's names. Values with no name in the
// list fall back: speed mode 7 is written as "None", and step/dir modes 9 and 0 are written as
// "Normal".
TEST_F(SettingsSave, BootLoaderTypeAndUnnamedValuesStillWriteLoadableNames) {
    WriteSection({});
    vexlSettings settings;
    settings.spindleSpeedMode = 7;
    settings.spindlePin = 1;
    settings.motorStepDirMode[0] = 2;
    settings.motorStepDirMode[1] = 9;
    settings.motorStepDirMode[2] = 0;
    settings.Save(0, 131); // a VEXL-168 in its boot loader
    EXPECT_EQ(ReadInt("LastDevice"), 3);
    EXPECT_EQ(ReadText("SpindleSpeedMode"), "None");
    EXPECT_EQ(ReadText("SpindlePin"), "Output1");
    EXPECT_EQ(ReadText("Motor0_StepDirMode"), "Swapped");
    EXPECT_EQ(ReadText("Motor1_StepDirMode"), "Normal");
    EXPECT_EQ(ReadText("Motor2_StepDirMode"), "Normal");
}

// A missing key reads as 1. -1 and 255 read as -1 without a complaint, and 131 reads as 3. 9 and
// -5 read as -1 and log one complaint.
TEST_F(SettingsSave, LastDeviceIsAModelOrUnknown) {
    struct Case {
        std::vector<std::string> profile;
        int expected;
        bool complaint;
    } cases[] = {
        {{}, 1, false},
        {{"LastDevice=-1"}, -1, false},
        {{"LastDevice=255"}, -1, false},
        {{"LastDevice=8"}, 8, false},
        {{"LastDevice=131"}, 3, false},
        {{"LastDevice=9"}, -1, true},
        {{"LastDevice=-5"}, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.empty() ? "missing" : c.profile[0]);
        WriteSection(c.profile);
        // The mark is taken for each case, so only complaints from this read are counted.
        const size_t mark = tree->LogMark();
        EXPECT_EQ(vexlSettings::ReadLastDevice(0), c.expected);
        EXPECT_EQ(Complaints(tree->LogSince(mark)).size(), c.complaint ? 1u : 0u);
    }
}

} // namespace
