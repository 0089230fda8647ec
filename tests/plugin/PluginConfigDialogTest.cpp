// The configuration dialog through the real plug-in in the host stand-in,
// with a board stand-in on COM3: the dialog is opened as the host opens it,
// worked as a user would (events on its controls, keys through XTest), and
// what OK changed is checked where it lands: the board's next configuration
// packet (at its byte offsets), the host's profile and motors, the host's
// I/O and signal mapping, and a restart of the plug-in.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <wx/defs.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "ConfigDialogDriver.h"
#include "ConfigurationIds.h"
#include "KeyChords.h"
#include "PluginIoFixture.h"
#include "Protocol.h"
#include "XWindowKeys.h"

namespace {

namespace cd = configdriver;

constexpr int kVexl157 = 6;

uint32_t U32(const boardsim::BoardCfgView& cfg, size_t offset) {
    return uint32_t(cfg.bytes[offset]) | uint32_t(cfg.bytes[offset + 1]) << 8 |
           uint32_t(cfg.bytes[offset + 2]) << 16 | uint32_t(cfg.bytes[offset + 3]) << 24;
}

// The I/O fixture's host and start-up, on a board of the test's model.
class PluginConfigDialog : public PluginIo {
protected:
    void SetUp() override {
        PluginIo::SetUp();
        board.reset();
        // Every test starts from the same settings and motors: the tests share
        // one host and its profile.
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, int>>{
                 {"ChargePumpFreq", 12500}, {"ChargePumpOnAlways", 0}, {"ExpandedInputsMode", 0},
                 {"LastDevice", kVexl157}, {"EnableClonedSteps", 1}, {"EncoderCfg", 0},
                 {"SpindleRPMMode", 0}, {"Debug", 4}, {"DebugDevice", 2},
                 {"EnablePacketDebugLog", 0}, {"LogPacketsWhileDisabled", 0},
                 {"JogBufferLen", 150}, {"GCodeBufferLen", 250}})
            core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", key, value);
        for (int m = 0; m < 4; ++m) {
            const std::string motor = "Motor" + std::to_string(m);
            core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", (motor + "_PulseWidth").c_str(), 5);
            core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", (motor + "_StepDirMode").c_str(),
                                           "Even");
            SetReverse(m, false);
        }
        core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindleSpeedMode", "None");
        core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindlePin", "None");
    }
    void TearDown() override {
        PluginIo::TearDown();
        core->api.mcProfileFlush(0);
    }

    void StartBoard(int type, bool bootLoader = false) {
        boardsim::BoardConfig config;
        config.comDirectory = *dir + "/ComPorts";
        config.deviceType = type;
        config.pcbRevision = 1;
        config.bootLoaderMode = bootLoader;
        board = std::make_unique<boardsim::BoardSim>(config);
        ASSERT_EQ(board->StartSerial(3), 0);
    }
    void Stop() {
        started = false;
        EXPECT_EQ(entry.cleanup(0), 0);
        core->sim.RemovePlugins();
        EXPECT_EQ(entry.unload(), 0);
    }
    // Configured and the host's motion device, so the packet carries the motors.
    void StartAsMotionDevice() {
        Start();
        Configure();
        const uint32_t windows = board->ConfigWindows();
        ASSERT_EQ(core->sim.StartMotionDevice(0), 0);
        ASSERT_TRUE(WaitFor([&] {
            return board->LastCfg().received && board->ConfigWindows() > windows &&
                   U32(board->LastCfg(), 24) != 0;
        })) << "configured again with the motors";
    }
    // The host opens the dialog; the test waits until the user sees it.
    void OpenDialog() {
        ASSERT_EQ(entry.config(0), 0);
        ASSERT_TRUE(cd::WaitOpen(true)) << "the configuration dialog did not open";
    }
    // OK pressed; the dialog closes and the host ends its configuration,
    // after which the board is configured again.
    void PressOk(bool boardConfigured = true) {
        const uint32_t before = board ? board->ConfigWindows() : 0;
        const int32_t logged = core->sim.LogCount();
        ASSERT_TRUE(cd::Do([] { return cd::PressButton(wxID_OK); }));
        ASSERT_TRUE(cd::WaitOpen(false)) << "OK did not close the dialog";
        ASSERT_TRUE(WaitFor([&] { return LogHas("Plugin Config dialog closed (OK)", logged); }))
            << "the choices were not applied";
        if (board && boardConfigured) {
            ASSERT_TRUE(WaitFor([&] { return board->ConfigWindows() > before; }))
                << "no configuration after the dialog";
        }
    }
    void SetReverse(int motor, bool reverse) {
        McMotorInfo info{};
        ASSERT_EQ(core->api.mcMotorGetInfoStruct(0, motor, &info), 0);
        info.reverse = reverse ? 1 : 0;
        ASSERT_EQ(core->api.mcMotorSetInfoStruct(0, motor, &info), 0);
    }
    bool Reverse(int motor) {
        McMotorInfo info{};
        EXPECT_EQ(core->api.mcMotorGetInfoStruct(0, motor, &info), 0);
        return info.reverse != 0;
    }
    int32_t ProfileInt(const char* key) {
        int32_t value = -99;
        core->api.mcProfileGetInt(0, "VEXL-Zentrel-USB", key, &value, -99);
        return value;
    }
    std::string ProfileText(const char* key) {
        char text[64] = {};
        core->api.mcProfileGetString(0, "VEXL-Zentrel-USB", key, text, sizeof text - 1, "?");
        return text;
    }
    std::string ProfileFile() {
        std::ifstream in(*dir + "/Profiles/Default/Machine.ini");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    HMCIO Io(const std::string& pin) {
        HMCIO io = 0;
        return core->api.mcIoGetHandle(0, ("ZentrelUSB/" + pin).c_str(), &io) == 0 ? io : 0;
    }
    McSignalInfo SignalInfo(int32_t signal) {
        HMCSIG handle = 0;
        McSignalInfo info{};
        EXPECT_EQ(core->api.mcSignalGetHandle(0, signal, &handle), 0);
        EXPECT_EQ(core->api.mcSignalGetInfoStruct(handle, &info), 0);
        return info;
    }
    static std::string Press(const std::string& keys) {
        std::vector<KeyChord> chords;
        const std::string error = ParseKeyChords(keys, &chords);
        return error.empty() ? PressKeys(cd::kTitle, chords, 5000) : error;
    }

};

TEST_F(PluginConfigDialog, OpeningDisablesAnEnabledMachineWithItsStatusLine) {
    StartBoard(kVexl157);
    Start();
    Configure();
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return board->Enabled(); }));

    OpenDialog();
    EXPECT_TRUE(WaitFor([&] { return !board->Enabled(); })) << "the board stayed enabled";
    int32_t enabled = -1;
    EXPECT_EQ(core->api.mcCntlIsEnabled(0, &enabled), 0);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(LastErrors("VEXL: Entering configuration, disabling Mach4"), 1);
    EXPECT_TRUE(LogHas("Editing configuration, halting I/O updates", mark));
    // A second request while it is open opens no second dialog.
    ASSERT_EQ(entry.config(0), 0);
    EXPECT_TRUE(WaitFor([&] { return LogHas("Plugin Config dialog already open, request ignored", mark); }));
    EXPECT_EQ(cd::Read<int>([] {
                  int open = 0;
                  for (wxWindow* window : wxTopLevelWindows)
                      open += window->IsShown() && window->GetLabel() == cd::kTitle ? 1 : 0;
                  return open;
              }),
              1);

    // Cancel from the keyboard; the machine stays off.
    EXPECT_EQ(Press("Escape"), "");
    ASSERT_TRUE(cd::WaitOpen(false));
    ASSERT_TRUE(WaitFor([&] { return LogHas("Updating I/O config", mark); }));
    EXPECT_EQ(core->api.mcCntlIsEnabled(0, &enabled), 0);
    EXPECT_EQ(enabled, 0);
    EXPECT_FALSE(board->Enabled());
}

TEST_F(PluginConfigDialog, OkSendsTheNewConfigurationSavesItAndKeepsItOverARestart) {
    StartBoard(kVexl157);
    StartAsMotionDevice();
    const boardsim::BoardCfgView before = board->LastCfg();
    ASSERT_EQ(U32(before, 56), 12500u);
    ASSERT_EQ(before.bytes[8], 1);  // step on pins 2,4,6,8
    ASSERT_EQ(before.bytes[21], 5); // motor 1's pulse width
    ASSERT_EQ(before.bytes[18], 0); // motor 2's direction

    OpenDialog();
    ASSERT_TRUE(cd::Do([] {
        return cd::SetSpin(ID_CP_FREQ, 9000) && cd::ClickRadio(ID_PULSE_20US + 1) &&
               cd::SelectRadioBox(ID_PIN_OUT, 1) && cd::ClickRadio(ID_DIR_REVERSE + 2);
    }));
    PressOk();

    const boardsim::BoardCfgView after = board->LastCfg();
    EXPECT_EQ(U32(after, 56), 9000u) << "charge-pump frequency";
    EXPECT_EQ(U32(after, 60), 0u) << "no charge pump while disabled";
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(after.bytes[8 + size_t(m)], 2) << "step on pins 3,5,7,9, motor " << m;
    EXPECT_EQ(after.bytes[20], 5);
    EXPECT_EQ(after.bytes[21], 20) << "motor 1's pulse width";
    EXPECT_EQ(after.bytes[18], 1) << "motor 2 reversed";
    EXPECT_EQ(after.bytes[16], 0);

    EXPECT_EQ(ProfileInt("ChargePumpFreq"), 9000);
    EXPECT_EQ(ProfileInt("Motor1_PulseWidth"), 20);
    EXPECT_EQ(ProfileText("Motor0_StepDirMode"), "Odd");
    EXPECT_TRUE(Reverse(2));
    EXPECT_FALSE(Reverse(1));
    // Written through to the file before the plug-in stops.
    EXPECT_NE(ProfileFile().find("ChargePumpFreq=9000"), std::string::npos);
    EXPECT_TRUE(LogHas("Config() flushing settings", mark));

    Stop();
    mark = core->sim.LogCount();
    StartAsMotionDevice();
    const boardsim::BoardCfgView restarted = board->LastCfg();
    EXPECT_EQ(U32(restarted, 56), 9000u);
    EXPECT_EQ(restarted.bytes[8], 2);
    EXPECT_EQ(restarted.bytes[21], 20);
    EXPECT_EQ(restarted.bytes[18], 1);
}

// The queue lengths chosen in the dialog are the next motion's, without a
// restart: a jog and a program move after OK keep the board that far ahead.
TEST_F(PluginConfigDialog, OkGivesTheQueueLengthsToTheNextMotion) {
    StartBoard(kVexl157);
    StartAsMotionDevice();
    OpenDialog();
    ASSERT_TRUE(cd::Do([] {
        return cd::SetSlider(ID_JOG_SLIDER, 300) && cd::SetSlider(ID_GCODE_SLIDER, 400);
    }));
    PressOk();
    EXPECT_EQ(ProfileInt("JogBufferLen"), 300);
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return board->Enabled(); })) << LogSince(mark);
    ASSERT_EQ(core->sim.Jog(0, 0, 1, 2.0, 50.0), 0);
    ASSERT_EQ(core->sim.WaitIdle(0, 20000), 0);
    EXPECT_TRUE(WaitFor([&] {
        return LogHas("PGD set motion lookahead to 300 ms (300 entries)", mark);
    }));
    char error[256] = "";
    ASSERT_EQ(core->sim.Gcode(0, "G21 G90 G1 X5 F1200", 1, error, sizeof error), 0) << error;
    ASSERT_EQ(core->sim.WaitIdle(0, 20000), 0);
    EXPECT_TRUE(WaitFor([&] {
        return LogHas("PGD set motion lookahead to 400 ms (400 entries)", mark);
    }));
    EXPECT_FALSE(LogHas("PGD set motion lookahead to 150 ms", mark));
    EXPECT_FALSE(LogHas("PGD set motion lookahead to 250 ms", mark));
    EXPECT_TRUE(WaitFor([&] { return board->DeviceStopped() && board->Positions()[0] == 5000; }))
        << board->Positions()[0];
}

TEST_F(PluginConfigDialog, CancelChangesNothing) {
    StartBoard(kVexl157);
    StartAsMotionDevice();
    const boardsim::BoardCfgView before = board->LastCfg();
    const std::string profile = ProfileFile();
    const int32_t motionLog = ProfileInt("EnableMotionDebugLog");

    OpenDialog();
    ASSERT_TRUE(cd::Do([] {
        return cd::SetSpin(ID_CP_FREQ, 700) && cd::ClickRadio(ID_PULSE_10US + 0) &&
               cd::ClickRadio(ID_DIR_REVERSE + 0) && cd::SetCheck(ID_MOTION_LOG, true);
    }));
    const uint32_t windows = board->ConfigWindows();
    const int32_t logged = core->sim.LogCount();
    ASSERT_TRUE(cd::Do([] { return cd::PressButton(wxID_CANCEL); }));
    ASSERT_TRUE(cd::WaitOpen(false));
    ASSERT_TRUE(WaitFor([&] { return LogHas("Plugin Config dialog closed (Cancel)", logged); }));
    ASSERT_TRUE(WaitFor([&] { return board->ConfigWindows() > windows; }));

    EXPECT_EQ(board->LastCfg().bytes, before.bytes);
    EXPECT_EQ(ProfileInt("ChargePumpFreq"), 12500);
    EXPECT_EQ(ProfileInt("EnableMotionDebugLog"), motionLog);
    EXPECT_FALSE(Reverse(0));
    EXPECT_EQ(ProfileFile(), profile);
    EXPECT_FALSE(LogHas("Config() flushing settings", mark));
    EXPECT_TRUE(LogHas("Editing configuration, halting I/O updates", mark));
}

TEST_F(PluginConfigDialog, SpindleMovedToAMappedPinTakesItAndGivesTheOldPinBack) {
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindleSpeedMode", "PWM");
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindlePin", "Pin16");
    MapInProfile(1051, "Pin14"); // "Output #1"
    StartBoard(kVexl157);
    Start();
    Configure();
    ASSERT_EQ(Io("Pin16"), 0) << "the spindle's pin is not the host's";
    ASSERT_NE(Io("Pin14"), 0);
    ASSERT_EQ(SignalInfo(1051).mappedIo, Io("Pin14"));

    OpenDialog();
    EXPECT_FALSE(cd::Read<bool>([] { return cd::Shown(ID_PIN_WARNING); }))
        << "nothing to warn about on Pin16";
    ASSERT_TRUE(cd::Do([] { return cd::ClickRadio(ID_SPINDLE_PIN + 2); }));
    // The dialog wraps the text to its box: compare it with single blanks.
    std::string warning = cd::Read<std::string>([] { return cd::Label(ID_PIN_WARNING); });
    std::replace(warning.begin() + 9, warning.end(), '\n', ' ');
    EXPECT_EQ(warning.rfind("WARNING:\nPin14 is currently assigned to the 'Output #1' output "
                            "signal.  Selecting Pin14 for PWM/Pulse Freq *AND* clicking on the "
                            "'OK' button below",
                            0),
              0u)
        << warning;
    EXPECT_TRUE(cd::Read<bool>([] { return cd::Shown(ID_PIN_WARNING); }));
    PressOk();

    EXPECT_NE(Boxes().find("Removed Pin14 from the following Mach signals:\\n   - Output #1"),
              std::string::npos)
        << Boxes();
    EXPECT_EQ(SignalInfo(1051).mappedIo, HMCIO(0)) << "Output #1 unmapped";
    EXPECT_EQ(Io("Pin14"), 0) << "Pin14 drives the spindle now";
    EXPECT_NE(Io("Pin16"), 0) << "Pin16 is a host output again";
    EXPECT_EQ(ProfileText("SpindlePin"), "Pin14");
    EXPECT_EQ(ProfileText("SpindleSpeedMode"), "PWM");

    // OK again with the pin unchanged: nothing is given back or taken.
    const std::string boxes = Boxes();
    const int32_t logged = core->sim.LogCount();
    OpenDialog();
    PressOk();
    EXPECT_EQ(Boxes(), boxes);
    EXPECT_FALSE(LogHas("Spindle pin '", logged));
    EXPECT_EQ(Io("Pin14"), 0);
    EXPECT_NE(Io("Pin16"), 0);
}

// A board in its boot loader has its model's terminals: the spindle moves
// between the VEXL-168's outputs, not between parallel-port pins.
TEST_F(PluginConfigDialog, ABoardInItsBootLoaderKeepsItsModelsPinNames) {
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", 3);
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindleSpeedMode", "PWM");
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindlePin", "Output2");
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "Motor0_StepDirMode", "Normal");
    StartBoard(3, true);
    Start();
    ASSERT_EQ(Io("Output2"), 0);
    ASSERT_NE(Io("Output1"), 0);

    OpenDialog();
    ASSERT_TRUE(cd::Do([] { return cd::ClickRadio(ID_SPINDLE_PIN + 1); }));
    PressOk(false); // a boot loader takes no configuration

    EXPECT_NE(Io("Output2"), 0) << "Output2 is a host output again";
    EXPECT_EQ(Io("Output1"), 0) << "Output1 drives the spindle";
    EXPECT_EQ(ProfileText("SpindlePin"), "Output1");
    EXPECT_FALSE(LogHas("UnregisterOutputSig could not find", mark));
}

// The debug log follows the dialog at once: a new level keeps the log where
// it is, a new destination reopens it there with the banner; a packet log
// switched off stops, and logging packets while disabled goes with it.
TEST_F(PluginConfigDialog, TheDebugLogAndThePacketLogFollowOk) {
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "EnablePacketDebugLog", 1);
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LogPacketsWhileDisabled", 1);
    StartBoard(kVexl157);
    Start();
    Configure();

    OpenDialog();
    ASSERT_TRUE(cd::Do([] {
        return cd::SelectRadioBox(ID_DEBUG_MODE, 3) && cd::SetCheck(ID_PACKET_LOG, false);
    }));
    EXPECT_FALSE(cd::Read<bool>([] { return cd::Enabled(ID_PACKETS_WHILE_DISABLED); }));
    PressOk();
    EXPECT_TRUE(LogHas("Changing debug level from 4 to 3", mark));
    EXPECT_TRUE(LogHas("Debug level changed from 'DEBUG' to 'INFO'", mark));
    EXPECT_TRUE(LogHas("pgd::EnablePacketLogging DISABLED (file is open)", mark));
    EXPECT_EQ(ProfileInt("EnablePacketDebugLog"), 0);
    EXPECT_EQ(ProfileInt("LogPacketsWhileDisabled"), 0);
    EXPECT_EQ(ProfileInt("Debug"), 3);

    // To the log file and back to the host's log window.
    int32_t logged = core->sim.LogCount();
    OpenDialog();
    ASSERT_TRUE(cd::Do([] { return cd::SelectRadioBox(ID_DEBUG_DEVICE, 1); }));
    ASSERT_TRUE(cd::Do([] { return cd::PressButton(wxID_OK); }));
    ASSERT_TRUE(cd::WaitOpen(false));
    EXPECT_TRUE(WaitFor([&] { return LogHas("Closing debug log, changing from dev 2 to 1, level 3 to 3", logged); }));
    // The profile is written after the log moved: wait for it.
    EXPECT_TRUE(WaitFor([&] { return ProfileInt("DebugDevice") == 1; })) << ProfileInt("DebugDevice");

    logged = core->sim.LogCount();
    OpenDialog();
    ASSERT_TRUE(cd::Do([] {
        return cd::SelectRadioBox(ID_DEBUG_DEVICE, 2) && cd::SelectRadioBox(ID_DEBUG_MODE, 4);
    }));
    PressOk();
    EXPECT_TRUE(LogHas("VEXL-Zentrel-USB Mach4 PlugIn, Version", logged)) << "the banner again";
    // The file is written through once the log leaves it.
    const std::string file = *dir + "/Profiles/Default/VEXL-Zentrel-USB.log";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("VEXL-Zentrel-USB Mach4 PlugIn, Version"), std::string::npos)
        << "the banner in the file";
    EXPECT_NE(text.str().find("Plugin Config dialog closed (OK)"), std::string::npos);

    EXPECT_EQ(ProfileInt("DebugDevice"), 2);
    EXPECT_EQ(ProfileInt("Debug"), 4);
}

TEST_F(PluginConfigDialog, ExpandedInputsRegisterTheirPinsAndTheChargePumpFollows) {
    StartBoard(kVexl157);
    Start();
    Configure();
    ASSERT_EQ(Io("PinE"), 0);

    OpenDialog();
    ASSERT_TRUE(cd::Do([] { return cd::SelectRadioBox(ID_EXPANDED_INPUTS, 1); }));
    EXPECT_FALSE(cd::Read<bool>([] { return cd::Enabled(ID_CP_FREQ); }))
        << "the expanded inputs take the charge pump";
    const std::string warning = cd::Read<std::string>([] { return cd::Label(ID_CP_OUTPUT_WARNING); });
    EXPECT_EQ(warning.rfind("** ERROR **\n", 0), 0u) << warning;
    EXPECT_NE(warning.find("Charge Pump #1"), std::string::npos) << warning;
    PressOk();

    EXPECT_TRUE(LogHas("Registering Expanded Input pins", mark));
    for (const char* pin : {"PinE", "PinF", "PinG", "PinH"})
        EXPECT_NE(Io(pin), 0) << pin;
    const McSignalInfo cp1 = SignalInfo(1138);
    EXPECT_EQ(cp1.mappedIo, Io("Pin17")) << "Charge Pump #1 on Pin17";
    EXPECT_EQ(cp1.enabled, 1);
    const boardsim::BoardCfgView cfg = board->LastCfg();
    EXPECT_EQ(cfg.bytes[40] & 0x02, 0x02) << "expanded inputs";
    EXPECT_EQ(U32(cfg, 56), 300u);
    EXPECT_EQ(U32(cfg, 60), 50u);
    EXPECT_EQ(ProfileInt("ExpandedInputsMode"), 1);
    // The machine may be enabled: the charge pump is where the inputs need it.
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return board->Enabled(); }));
    ASSERT_EQ(core->api.mcCntlEnable(0, 0), 0);

    // And off again: the pins go back.
    OpenDialog();
    ASSERT_TRUE(cd::Do([] { return cd::SelectRadioBox(ID_EXPANDED_INPUTS, 0); }));
    PressOk();
    EXPECT_TRUE(LogHas("Un-registering Expanded Input pins", mark));
    EXPECT_EQ(Io("PinE"), 0);
    EXPECT_EQ(board->LastCfg().bytes[40] & 0x02, 0);
}

TEST_F(PluginConfigDialog, WithoutABoardOkKeepsTheSettingsItCouldNotShow) {
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "ChargePumpFreq", 5000);
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "ChargePumpOnAlways", 1);
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "ExpandedInputsMode", 1);
    // The last board was a VEXL-151, which has no VEXL-385: the spindle
    // choice is judged by the board that comes, not by that one.
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", 2);
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindleSpeedMode", "PWM");
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindlePin", "VEXL-385");
    core->sim.SetBuild("2913");
    Start();

    OpenDialog();
    EXPECT_FALSE(cd::Read<bool>([] { return cd::Enabled(ID_EXPANDED_INPUTS); }));
    EXPECT_FALSE(cd::Read<bool>([] { return cd::Enabled(ID_CP_FREQ); }));
    // Disabled, but with the real range and the setting, not the texts the
    // page was built with.
    EXPECT_EQ(cd::Read<std::string>([] { return cd::Label(ID_CP_FREQ_RANGE); }),
              "Hz (20 to 15000)");
    EXPECT_EQ(cd::Read<int>([] { return cd::SpinValue(ID_CP_FREQ); }), 5000);
    const std::string boxes = Boxes();
    PressOk();

    EXPECT_EQ(ProfileInt("ChargePumpFreq"), 5000);
    EXPECT_EQ(ProfileInt("ChargePumpOnAlways"), 1);
    EXPECT_EQ(ProfileInt("ExpandedInputsMode"), 1);
    EXPECT_EQ(ProfileText("SpindleSpeedMode"), "PWM");
    EXPECT_EQ(ProfileText("SpindlePin"), "VEXL-385");
    EXPECT_EQ(Boxes(), boxes);
    EXPECT_FALSE(LogHas("Config() flushing settings", mark)) << "an old host flushes nothing";
}

// The firmware update from the dialog is a window of its own that takes the
// keyboard while the dialog waits; both are worked with keys alone.
TEST_F(PluginConfigDialog, FirmwareUpdateOpensFromTheDialogAndBothTakeKeys) {
    const std::string update = "VEXL-Zentrel-USB Firmware Update";
    StartBoard(kVexl157);
    Start();
    Configure();
    OpenDialog();
    cd::Post([] { cd::PressButton(ID_UPDATE_FIRMWARE); });
    ASSERT_EQ(WaitForWindow(update, 5000, true), "");
    EXPECT_EQ(Press("Escape"), "");
    ASSERT_EQ(WaitForWindow(update, 5000, false), "") << "Escape did not close the update window";
    ASSERT_TRUE(cd::WaitOpen(true)) << "the dialog went with the update window";

    const int32_t logged = core->sim.LogCount();
    EXPECT_EQ(Press("alt+o"), "");
    ASSERT_TRUE(cd::WaitOpen(false)) << "alt+o did not close the dialog";
    EXPECT_TRUE(WaitFor([&] { return LogHas("Plugin Config dialog closed (OK)", logged); }));
}

// A link that recovers while the dialog is open is configured again only
// once the dialog has closed: its settings may be changing meanwhile.
TEST_F(PluginConfigDialog, ALinkRecoveredDuringTheDialogIsConfiguredAfterIt) {
    StartBoard(kVexl157);
    Start();
    Configure();
    OpenDialog();
    const int32_t opened = core->sim.LogCount();
    board->SetSilent(true);
    // One reply timeout (2 s) and the tick after it.
    ASSERT_TRUE(WaitFor([&] { return LogHas("MachEnable(0) from 'Lost Sync'", opened); }, 4000))
        << LogSince(opened);
    board->SetSilent(false);
    ASSERT_TRUE(WaitFor([&] {
        return LogHas("configuration after the link's recovery waits for the configuration dialog",
                      opened);
    })) << LogSince(opened);
    usleep(300000);
    EXPECT_FALSE(LogHas("Updating I/O config", opened)) << "configured under the open dialog";

    ASSERT_TRUE(cd::Do([] { return cd::SetSpin(ID_CP_FREQ, 7000); }));
    PressOk();
    EXPECT_TRUE(LogHas("Updating I/O config", opened));
    EXPECT_EQ(U32(board->LastCfg(), 56), 7000u);
}

// A shut-down while the dialog is open ends it as a Cancel; one that comes
// while OK is still being applied waits for it. Neither leaves a dialog
// running on a controller that is gone.
TEST_F(PluginConfigDialog, ShutDownEndsTheDialogOrWaitsForItsOk) {
    StartBoard(kVexl157);
    Start();
    Configure();
    OpenDialog();
    int32_t logged = core->sim.LogCount();
    Stop();
    EXPECT_TRUE(LogHas("Plugin Config dialog closed (Cancel)", logged));
    EXPECT_FALSE(cd::WaitOpen(true, 300));

    Start();
    Configure();
    OpenDialog();
    logged = core->sim.LogCount();
    ASSERT_TRUE(cd::Do([] { return cd::SetSpin(ID_CP_FREQ, 8000) && cd::PressButton(wxID_OK); }));
    Stop();
    EXPECT_TRUE(LogHas("Plugin Config dialog closed (OK)", logged));
    EXPECT_EQ(ProfileInt("ChargePumpFreq"), 8000);
}

}  // namespace

namespace {

// The Device Info page says where the board is; a typed address is checked
// before OK is taken, and a good one is written for the next start (OK's box
// says so) while the link in use goes on as it is.
TEST_F(PluginConfigDialog, TheDeviceAddressIsCheckedOnOkAndTakenAtTheNextStart) {
    struct AddressInProfile {
        ~AddressInProfile() {
            core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "DeviceAddress", "");
        }
    } restore;
    StartBoard(kVexl157);
    Start();
    Configure();
    const uint64_t identified = board->RequestCount(proto::kINFO);
    OpenDialog();
    EXPECT_EQ(cd::Read<std::string>([] { return cd::Label(ID_ADDRESS_IN_USE); }),
              "COM3 (found by scan)");
    EXPECT_TRUE(cd::Read<bool>([] { return cd::RadioValue(ID_ADDRESS_SCAN); }));
    auto type = [](const char* text) {
        return cd::Do([text] {
            auto* field =
                dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(ID_ADDRESS_TEXT, cd::Dialog()));
            if (field == nullptr || !field->IsEnabled())
                return false;
            field->SetValue(text);
            return true;
        });
    };
    ASSERT_FALSE(type("COM7")) << "nothing to type while the scan is chosen";
    ASSERT_TRUE(cd::Do([] { return cd::ClickRadio(ID_ADDRESS_FIXED); }));
    ASSERT_TRUE(type("TCP:board:70000"));
    ASSERT_TRUE(cd::Do([] { return cd::PressButton(wxID_OK); }));
    EXPECT_TRUE(WaitFor([] {
        return Boxes().find("The device address 'TCP:board:70000' is not valid: TCP port must be a "
                            "number from 1 to 65535") != std::string::npos;
    })) << Boxes();
    EXPECT_FALSE(cd::WaitOpen(false, 1000)) << "a refused address keeps the dialog open";

    ASSERT_TRUE(type(" tcp:127.0.0.1:4000 "));
    PressOk();
    EXPECT_EQ(ProfileText("DeviceAddress"), "TCP:127.0.0.1:4000");
    EXPECT_NE(
        Boxes().find("The plug-in will use 'TCP:127.0.0.1:4000' when Mach4 is started again."),
        std::string::npos)
        << Boxes();
    EXPECT_TRUE(LogHas(
        "Device address set to 'TCP:127.0.0.1:4000' (was ''), used from the next start", mark));
    EXPECT_EQ(board->RequestCount(proto::kINFO), identified) << "the link in use was left alone";
}

} // namespace
