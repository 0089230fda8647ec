// What a start without a usable board keeps of the user's settings and of the
// host's instance handle: the settings written back in the names of the model
// they were loaded for, a "LastDevice" that names no model taken as unknown,
// and the handle used for every host call once the host handed it out.
#include <string>

#include "PluginHost.h"

namespace {

class SettingsKept : public PluginStartup {
protected:
    void SetUp() override {
        PluginStartup::SetUp();
        // The plug-in's log in the host's window, where the checks read it.
        core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "Debug", 4);
        core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "DebugDevice", 2);
    }
    void TearDown() override {
        core->api.mcProfileWriteInt(0, "Plugins", "VEXL-Zentrel-USB", 1);
        PluginStartup::TearDown();
    }
    std::string Text(const char* key) {
        char value[64] = {};
        core->api.mcProfileGetString(0, "VEXL-Zentrel-USB", key, value, sizeof value, "");
        return value;
    }
    void WriteText(const char* key, const char* value) {
        core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", key, value);
    }
};

// A VEXL-168 profile: "Swapped" and "Output1" are names of its own lists.
// Started without its board, or with the plug-in disabled, the plug-in must
// not write them back as another model's names.
TEST_F(SettingsKept, AStartWithoutTheBoardKeepsTheLastModelsNames) {
    for (bool pluginEnabled : {true, false}) {
        SCOPED_TRACE(pluginEnabled ? "no board" : "plug-in disabled");
        core->api.mcProfileWriteInt(0, "Plugins", "VEXL-Zentrel-USB", pluginEnabled ? 1 : 0);
        core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", 3);
        WriteText("Motor0_StepDirMode", "Swapped");
        WriteText("SpindleSpeedMode", "PWM");
        WriteText("SpindlePin", "Output1");
        StartAndStop();
        EXPECT_EQ(LastDevice(), 3);
        EXPECT_EQ(Text("Motor0_StepDirMode"), "Swapped");
        EXPECT_EQ(Text("SpindlePin"), "Output1");
    }
}

TEST_F(SettingsKept, ALastDeviceThatNamesNoModelIsUnknown) {
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", 9);
    StartAndStop();
    EXPECT_TRUE(LogHas("Invalid LastDevice in INI 9, override to -1", mark));
    EXPECT_EQ(LastDevice(), 9) << "an unknown model is never written";
}

TEST_F(SettingsKept, OnceTheHostHandsOutTheHandleNoCallPassesThePlainNumber) {
    core->sim.SetBuild("4809");
    core->sim.ClearRecords();
    StartAndStop();
    ASSERT_TRUE(LogHas("Using HMINSTANCE value of 0x"));
    char calls[1024] = {};
    ASSERT_EQ(core->sim.PlainInstanceCalls(calls, sizeof calls), 0);
    EXPECT_STREQ(calls, "");
}

// Boxes answered by rule are a test's convenience and a machinist's danger:
// the host's log says so, once.
TEST_F(SettingsKept, AutomatedBoxesAreAnnouncedOnceInTheHostsLog) {
    StartAndStop();
    StartAndStop();
    int told = 0;
    for (int32_t i = 0; i < core->sim.LogCount(); ++i) {
        int32_t inst;
        told += SimCoreLogText(core->sim, i, &inst).find(
                    "message boxes are answered automatically") != std::string::npos;
    }
    EXPECT_EQ(told, 1);
}

}  // namespace
