// The machine's cycles through the real plug-in, the host stand-in and the
// board stand-in's small machine: homing a single axis and a racked gantry,
// a refused home, an e-stop in the middle of homing, probing with and
// without a touch, the spindle and the RPM it reports, encoder edits, and a
// thread cut only inside its RPM window.
#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "PluginMotionFixture.h"

namespace {

// The board's pins these tests wire (VEXL-168): Input1, Input3, Input4 and
// Input5 (Input2 carries the profile's "Input #0").
constexpr const char* kHomePinX = "Input1";
constexpr const char* kHomePinSlave = "Input3";
constexpr const char* kProbePin = "Input4";
constexpr const char* kIndexPin = "Input5";

class PluginCycles : public PluginMotion {
protected:
    void Setting(const char* key, const std::string& value) {
        core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", key, value.c_str());
    }
    void HostKey(const char* section, const char* key, const std::string& value) {
        core->api.mcProfileWriteString(0, section, key, value.c_str());
    }
    // X homes towards minus at 20 % of 40000 counts/s onto a switch at
    // -3000 steps; its home offset is 2.5 mm (2500 counts).
    void WireHomeX() {
        MapInProfile(kSigMotorHome0, kHomePinX);
        HostKey("Axis0", "HomeDir", "0");
        HostKey("Axis0", "HomeOffset", "2.5");
    }
    void WireGantrySlave() {
        MapInProfile(kSigMotorHome0 + 3, kHomePinSlave);
        HostKey("Axis0", "Motor1", "3");
    }
    int32_t Home(int axis, int timeoutMs = 20000) { return core->sim.Home(0, axis, timeoutMs); }
    bool HostEnabled() {
        int32_t on = 0;
        core->api.mcCntlIsEnabled(0, &on);
        return on != 0;
    }
    HMCREG Register(const char* path) {
        HMCREG reg = 0;
        EXPECT_EQ(core->api.mcRegGetHandle(0, path, &reg), 0) << path;
        return reg;
    }
    int32_t RegValue(HMCREG reg) {
        int32_t v = 0;
        core->api.mcRegGetValueLong(reg, &v);
        return v;
    }
    double SensorRpm() {
        double rpm = -1;
        core->api.mcSpindleGetSensorRPM(0, &rpm);
        return rpm;
    }
};

TEST_F(PluginCycles, ASingleAxisHomesOntoItsSwitchAndStreamsFromTheHomePosition) {
    WireHomeX();
    StartMachine();
    ASSERT_EQ(board->SetSwitch(0, boardsim::SwitchRole::HomeBelow, -3000), 0);
    ASSERT_EQ(Home(0), 0) << LogSince(mark);
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,TRUE)"), 1);
    EXPECT_EQ(Count("mcAxisHomeCompleteWithStatus(0,FALSE)"), 0);
    EXPECT_EQ(board->HomingState(0), 0) << "released with motor done";
    // Off the switch by the clear distance (0.05 inch of 1000 counts/mm).
    EXPECT_EQ(board->PhysicalPosition(0), -2999 + 1270);
    ASSERT_TRUE(WaitFor([&] { return board->Positions()[0] == 2500; }));
    ExpectBoardAtPlanner("after homing");
    Gcode("G21 G90 G0 X10");
    ExpectBoardAtPlanner("after a move from home");
    EXPECT_EQ(board->Positions()[0], 10000);
    EXPECT_TRUE(HostEnabled());
}

TEST_F(PluginCycles, ARackedGantryHomesEachMotorOnItsOwnSwitchAndEndsSquare) {
    WireHomeX();
    WireGantrySlave();
    StartMachine();
    ASSERT_EQ(board->SetSwitch(0, boardsim::SwitchRole::HomeBelow, -3000), 0);
    ASSERT_EQ(board->SetSwitch(3, boardsim::SwitchRole::HomeBelow, -3400), 0);
    ASSERT_EQ(Home(0), 0) << LogSince(mark);
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,TRUE)"), 1);
    // Each side stopped relative to its own switch: 400 steps apart.
    EXPECT_EQ(board->PhysicalPosition(0) - board->PhysicalPosition(3), 400);
    ASSERT_TRUE(WaitFor([&] {
        return board->Positions()[0] == 2500 && board->Positions()[3] == 2500;
    })) << Text(board->Positions());
    Gcode("G21 G90 G1 X5 F3000");
    ExpectBoardAtPlanner("after a move of the gantry");
    EXPECT_EQ(board->Positions()[0], 5000);
    EXPECT_EQ(board->Positions()[3], 5000);
}

TEST_F(PluginCycles, AnAxisWithoutAHomeSwitchIsRefusedAndDisabled) {
    StartMachine();
    EXPECT_NE(Home(0), 0);
    EXPECT_TRUE(WaitFor([&] {
        return LastErrors(
                   "VEXL: X-axis homing error, missing or invalid home switch configuration") == 1;
    }));
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
    EXPECT_TRUE(WaitFor([&] { return !HostEnabled() && !board->Enabled(); }));
    EXPECT_EQ(board->HomingState(0), 0);
    EXPECT_EQ(board->Positions()[0], 0);
}

TEST_F(PluginCycles, AnEStopWhileHomingFailsTheAxisOnceAndHomingWorksAgainAfterwards) {
    WireHomeX();
    StartMachine();
    ASSERT_EQ(board->SetSwitch(0, boardsim::SwitchRole::HomeBelow, -400000), 0);
    auto homing = std::async(std::launch::async, [&] { return Home(0, 30000); });
    ASSERT_TRUE(WaitFor([&] { return board->PhysicalPosition(0) < -2000; }));
    board->SetInputs(0x800); // the e-stop button
    ASSERT_EQ(homing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(homing.get(), 0);
    EXPECT_TRUE(WaitFor([&] { return !HostEnabled(); }));
    EXPECT_TRUE(WaitFor([&] { return board->HomingState(0) == 0; })) << "released";
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
    EXPECT_EQ(Count("mcAxisHomeCompleteWithStatus(0,TRUE)"), 0);
    board->SetInputs(0);
    ASSERT_TRUE(WaitFor([&] { return Signal(kSigEStop) == 0; }));
    ASSERT_EQ(
        board->SetSwitch(0, boardsim::SwitchRole::HomeBelow, board->PhysicalPosition(0) - 1000), 0);
    Enable();
    ASSERT_EQ(Home(0), 0) << LogSince(mark);
    ASSERT_TRUE(WaitFor([&] { return board->Positions()[0] == 2500; }));
    ExpectBoardAtPlanner("homed after the e-stop");
}

// A gantry's homing ended by a fault with its two sides apart (or a motor
// left on the board): afterwards both motors stand at one count on the board
// and in the host, and homing again squares the gantry with host and board
// equal to the step.
enum class GantryFault { SideFails, LostHomePositionReply, LinkSilent, LostQueueReply, EStop };

struct GantryFaultCase {
    const char* name;
    GantryFault fault;
    bool disables; // the fault turns the machine off
};

class PluginGantryFault : public PluginCycles,
                          public ::testing::WithParamInterface<GantryFaultCase> {
protected:
    void DropNextReplyTo(uint32_t command) {
        boardsim::FaultSpec fault;
        fault.kind = boardsim::FaultKind::Drop;
        fault.command = command;
        ASSERT_EQ(board->InjectFault(fault), 0);
    }
    // Both sides on their way to their switches.
    void WaitBothSeeking() {
        ASSERT_TRUE(WaitFor([&] {
            return board->PhysicalPosition(0) < -1000 && board->PhysicalPosition(3) < -1000;
        }));
    }
};

TEST_P(PluginGantryFault, LeavesOnePositionPerAxisAndHomingAgainEndsSquare) {
    WireHomeX();
    WireGantrySlave();
    StartMachine();
    ASSERT_EQ(board->SetSwitch(0, boardsim::SwitchRole::HomeBelow, -3000), 0);
    ASSERT_EQ(board->SetSwitch(3, boardsim::SwitchRole::HomeBelow, -3400), 0);
    const GantryFault fault = GetParam().fault;
    if (fault == GantryFault::LostQueueReply)
        DropNextReplyTo(proto::kHOME); // the master's queue request
    if (fault == GantryFault::LostHomePositionReply)
        DropNextReplyTo(proto::kSPOS); // the master's home position
    auto homing = std::async(std::launch::async, [&] { return Home(0, 30000); });
    switch (fault) {
    case GantryFault::SideFails:
        WaitBothSeeking();
        ASSERT_EQ(board->FailHomingMotor(3), 0);
        break;
    case GantryFault::LinkSilent:
        // The master past its switch and clearing it, the slave still on its way.
        ASSERT_TRUE(WaitFor([&] { return board->HomingState(0) == boardsim::kHomingClearing; }));
        board->SetSilent(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        board->SetSilent(false);
        break;
    case GantryFault::EStop:
        WaitBothSeeking();
        board->SetInputs(0x800);
        break;
    default:
        break;
    }
    ASSERT_EQ(homing.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(homing.get(), 0);
    EXPECT_EQ(Count("mcAxisHomeCompleteWithStatus(0,TRUE)"), 0);
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1) << LogSince(mark);
    if (fault == GantryFault::SideFails) {
        // The master was stopped with its partner, short of its switch.
        EXPECT_TRUE(WaitFor([&] { return board->HomingState(0) == 0; }));
        EXPECT_GT(board->PhysicalPosition(0), -3000);
    }
    if (fault == GantryFault::EStop) {
        board->SetInputs(0);
        ASSERT_TRUE(WaitFor([&] { return Signal(kSigEStop) == 0; }));
    }
    // One count for both sides, on the board and in the host.
    ASSERT_TRUE(WaitFor([&] { return board->Positions()[0] == board->Positions()[3]; }, 10000))
        << Text(board->Positions()) << LogSince(mark);
    ASSERT_TRUE(WaitFor([&] { return board->Positions() == PlannerSteps(); }, 10000))
        << "board " << Text(board->Positions()) << ", planner " << Text(PlannerSteps());
    if (GetParam().disables) {
        ASSERT_TRUE(EnableAgain());
    }
    EXPECT_TRUE(HostEnabled());

    ASSERT_EQ(Home(0), 0) << LogSince(mark);
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,TRUE)"), 1);
    EXPECT_EQ(board->PhysicalPosition(0) - board->PhysicalPosition(3), 400) << "square";
    ASSERT_TRUE(WaitFor([&] {
        return board->Positions()[0] == 2500 && board->Positions()[3] == 2500;
    })) << Text(board->Positions());
    ExpectBoardAtPlanner("homed again");
    Gcode("G21 G90 G1 X5 F3000");
    ExpectBoardAtPlanner("after a move of the gantry");
    EXPECT_EQ(board->Positions()[0], 5000);
    EXPECT_EQ(board->Positions()[3], 5000);
    EXPECT_EQ(Count("No synchronized position"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PluginGantryFault,
    ::testing::Values(GantryFaultCase{"OneSideFailsMidRun", GantryFault::SideFails, false},
                      GantryFaultCase{"HomePositionReplyLost", GantryFault::LostHomePositionReply,
                                      true},
                      GantryFaultCase{"LinkSilentTwoSeconds", GantryFault::LinkSilent, true},
                      GantryFaultCase{"QueueReplyLost", GantryFault::LostQueueReply, true},
                      GantryFaultCase{"EStopWhileBothSeek", GantryFault::EStop, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A second request for an axis that homes is refused and leaves the running
// homing to end with its own result, reported once.
TEST_F(PluginCycles, ASecondHomeRequestForAHomingAxisIsRefusedWithoutEndingIt) {
    WireHomeX();
    StartMachine();
    ASSERT_EQ(board->SetSwitch(0, boardsim::SwitchRole::HomeBelow, -3000), 0);
    auto homing = std::async(std::launch::async, [&] { return Home(0, 30000); });
    ASSERT_TRUE(WaitFor([&] { return board->PhysicalPosition(0) < -500; }));
    EXPECT_NE(entry.asyncMsg(0, MSG_HOME_AXIS, 0, 0), 0);
    ASSERT_EQ(homing.get(), 0) << LogSince(mark);
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,"), 1);
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,TRUE)"), 1);
    ASSERT_TRUE(WaitFor([&] { return board->Positions()[0] == 2500; }));
    ExpectBoardAtPlanner("homed despite the second request");
}

// While an axis homes, a feed hold is ignored with a word to the user, a
// limit signal does not stop the machine, and a cycle stop disables it,
// failing the axis once.
TEST_F(PluginCycles, WhileHomingFeedHoldAndLimitsAreIgnoredAndCycleStopDisables) {
    WireHomeX();
    StartMachine();
    ASSERT_EQ(board->SetSwitch(0, boardsim::SwitchRole::HomeBelow, -400000), 0);
    auto homing = std::async(std::launch::async, [&] { return Home(0, 30000); });
    ASSERT_TRUE(WaitFor([&] { return board->PhysicalPosition(0) < -2000; }));
    ASSERT_EQ(core->sim.FeedHold(0, 1), 0);
    EXPECT_TRUE(
        WaitFor([&] { return LastErrors("VEXL: Zentrel ignores FeedHold during homing") == 1; }));
    ASSERT_EQ(core->sim.FeedHold(0, 0), 0);
    SetSignal(kSigAxisMinus0, 1);
    SetSignal(kSigAxisMinus0, 0);
    const int32_t before = board->PhysicalPosition(0);
    ASSERT_TRUE(WaitFor([&] { return board->PhysicalPosition(0) < before - 1000; }))
        << "still homing after the limit";
    EXPECT_EQ(Count("LIMIT X-- asserted"), 0);
    EXPECT_TRUE(HostEnabled());
    ASSERT_EQ(core->api.mcCntlCycleStop(0), 0);
    EXPECT_TRUE(
        WaitFor([&] { return LastErrors("VEXL: Converting CYCLE STOP into Mach Disable") == 1; }));
    ASSERT_EQ(homing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(homing.get(), 0);
    EXPECT_TRUE(WaitFor([&] { return !HostEnabled() && board->HomingState(0) == 0; }));
    EXPECT_EQ(Count("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
    EXPECT_EQ(Count("mcAxisHomeCompleteWithStatus(0,TRUE)"), 0);
    // Homing over, the same limit signal is a limit again.
    SetSignal(kSigAxisMinus0, 1);
    EXPECT_TRUE(WaitFor([&] { return Count("LIMIT X-- asserted") == 1; }));
}

TEST_F(PluginCycles, AProbeTouchIsReportedFromTheLatchAndTheHostEndsWhereTheBoardStopped) {
    MapInProfile(kSigProbe, kProbePin);
    StartMachine();
    ASSERT_EQ(board->SetProbe(2, -5000, true), 0);
    Gcode("G21 G90 G31 Z-10 F300");
    ASSERT_TRUE(WaitFor([&] { return board->Probe().triggered; }, 10000));
    ExpectBoardAtPlanner("after the probe");
    const std::array<int32_t, 4> latch = board->Probe().latch;
    EXPECT_LE(latch[2], -5000);
    EXPECT_GE(latch[2], -5006) << "latched in the millisecond it touched";
    EXPECT_EQ(Count("Reporting probe touch at [0,0," + std::to_string(latch[2]) + ",0]"), 1);
    // The host holds the latched touch, not where the machine stopped.
    std::array<double, 4> touch{};
    int32_t completes = 0;
    ASSERT_TRUE(WaitFor([&] { return core->sim.ProbeTouch(0, touch.data(), 4, &completes) == 1; }));
    EXPECT_EQ(touch, (std::array<double, 4>{0.0, 0.0, double(latch[2]), 0.0}));
    EXPECT_TRUE(WaitFor([&] { return Count("Got PROBE COMPLETE") == 1; }));
    EXPECT_LT(board->Positions()[2], latch[2]) << "stopped beyond the touch";
    EXPECT_TRUE(WaitFor([&] { return !board->Probe().armed; })) << "PROB 0 on probe done";
    core->sim.ProbeTouch(0, touch.data(), 4, &completes);
    EXPECT_EQ(completes, 1) << "the probe's end is reported once";
    Gcode("G0 Z0");
    ExpectBoardAtPlanner("after leaving the surface");
    EXPECT_EQ(board->Positions()[2], 0);
    EXPECT_TRUE(HostEnabled()) << LogSince(mark);
}

TEST_F(PluginCycles, AProbeThatNeverTouchesEndsAtItsTarget) {
    MapInProfile(kSigProbe, kProbePin);
    StartMachine();
    ASSERT_EQ(board->SetProbe(2, -5000, true), 0);
    Gcode("G21 G90 G31 Z-2 F600");
    ExpectBoardAtPlanner("after the probe move");
    EXPECT_EQ(board->Positions()[2], -2000);
    EXPECT_FALSE(board->Probe().triggered);
    EXPECT_EQ(Count("Reporting probe touch"), 0);
    EXPECT_TRUE(WaitFor([&] {
        return Count(
                   "Motors still, probe motion complete, no trigger, waiting for MSG_PROBE_DONE") >=
               1;
    })) << LogSince(mark);
    EXPECT_TRUE(HostEnabled());
}

TEST_F(PluginCycles, AProbeWithoutAProbeInputIsRefusedBeforeAnythingMoves) {
    StartMachine();
    char error[256] = "";
    core->sim.Gcode(0, "G21 G90 G31 Z-10 F300", ++gcodeLine, error, sizeof error);
    EXPECT_TRUE(WaitFor([&] {
        return LastErrors("VEXL: Could not start PROBE, error 'No PROBE input defined'") == 1;
    }));
    EXPECT_TRUE(WaitFor([&] { return !HostEnabled(); }));
    ASSERT_TRUE(WaitStill());
    EXPECT_EQ(board->Positions()[2], 0);
    EXPECT_FALSE(board->Probe().armed);
    EXPECT_EQ(PlannerSteps(), board->Positions());
}

class PluginSpindle : public PluginCycles, public ::testing::WithParamInterface<int> {};

// Each RPM mode reports its RPM to the host from its own source while the
// board's spindle runs at 12000 of 24000 RPM (PWM duty 512/1024).
TEST_P(PluginSpindle, TheSpindleRunsAndItsRpmIsReported) {
    const int mode = GetParam();
    Setting("SpindleSpeedMode", "PWM");
    Setting("SpindlePin", "Output2");
    Setting("SpindleRPMMode", std::to_string(mode));
    if (mode == 3)
        MapInProfile(kSigIndex, kIndexPin);
    if (mode == 4)
        Setting("EncoderCfg", "1");
    StartMachine();
    ASSERT_EQ(board->Spindle().value, 0u);
    Gcode("M3 S12000");
    ASSERT_TRUE(WaitFor([&] { return board->Spindle().value == 512; })) << LogSince(mark);
    EXPECT_EQ(board->Spindle().commandedRpm, 12000.0f);
    // The board's spindle takes the range's second to speed up.
    ASSERT_TRUE(WaitFor([&] { return std::fabs(SensorRpm() - 12000.0) < 240.0; }, 8000))
        << "sensor " << SensorRpm() << ", board " << board->SpindleRpm();
    Gcode("M3 S30000");
    ASSERT_TRUE(WaitFor([&] { return board->Spindle().value == 1024; })) << LogSince(mark);
    EXPECT_EQ(LastErrors("VEXL: Spindle speed 30000 reset to max 24000 RPM"), 1);
    Gcode("M5");
    ASSERT_TRUE(WaitFor([&] { return board->Spindle().value == 0; }));
    EXPECT_TRUE(HostEnabled());
}
INSTANTIATE_TEST_SUITE_P(RpmModes, PluginSpindle, ::testing::Values(1, 2, 3, 4));

// Pulse frequency: the host's 24000 RPM is the setting's 2000 Hz, so 6000
// RPM goes out as 500 Hz; the board's drive turns at full speed on 2000 Hz
// and so at a quarter of it. The RPM the encoder measures comes back.
TEST_F(PluginCycles, APulseFrequencySpindleTurnsAtItsFrequencysShareOfTheDrive) {
    Setting("SpindleSpeedMode", "PulseFreq");
    Setting("SpindlePin", "Output2");
    Setting("SpindleMaxPulseFreq", "2000");
    Setting("SpindleRPMMode", "4");
    Setting("EncoderCfg", "1");
    ASSERT_EQ(board->SetSpindleDrive(24000.0, 2000.0), 0);
    StartMachine();
    Gcode("M3 S6000");
    ASSERT_TRUE(WaitFor([&] { return board->Spindle().value == 500000; })) << LogSince(mark);
    EXPECT_EQ(Count("Spindle rpm 6000.000000 max 24000.000000, max freq 2000.000000, commanded "
                    "freq 500000 mHz"),
              1);
    ASSERT_TRUE(
        WaitFor([&] { return std::fabs(board->Spindle().actualRpm - 6000.0f) < 1.0f; }, 8000))
        << "actual " << board->Spindle().actualRpm;
    ASSERT_TRUE(WaitFor([&] { return std::fabs(SensorRpm() - 6000.0) < 120.0; }, 8000))
        << "sensor " << SensorRpm();
    Gcode("M5");
    ASSERT_TRUE(WaitFor([&] { return board->Spindle().value == 0; }));
    EXPECT_TRUE(WaitFor([&] { return board->Spindle().actualRpm == 0.0f; }, 8000));
    EXPECT_TRUE(HostEnabled());
}

TEST_F(PluginCycles, AnRpmSourceWithoutItsInputKeepsTheMachineFromBeingEnabled) {
    Setting("SpindleSpeedMode", "PWM");
    Setting("SpindlePin", "Output2");
    Setting("SpindleRPMMode", "3");
    MapInProfile(kSigEStop, "EStop");
    Start();
    Configure();
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(WaitFor(
        [&] { return LastErrors("VEXL: Zentrelconfiguration error, Mach disabled") == 1; }));
    EXPECT_FALSE(board->Enabled());
}

TEST_F(PluginCycles, EncoderEditsAreSentOrRefusedAsTheModeAndTheMpgAllow) {
    Setting("EncoderCfg", "1");
    HostKey("Mpg0", "Enabled", "1");
    HostKey("Mpg0", "Accel", "50");
    HostKey("Mpg0", "Rate", "50");
    HostKey("Mpg0", "EncoderReg", "ZentrelUSB/Encoder&MPG");
    StartMachine();
    ASSERT_TRUE(WaitFor([&] { return Count("Found encoder mapped to MPG 0") >= 1; }));
    const HMCREG dro = Register("ZentrelUSB/EncoderDRO");
    const HMCREG mpg = Register("ZentrelUSB/Encoder&MPG");
    // Enabled, the count drives the MPG: refused, the register restored.
    ASSERT_EQ(core->api.mcRegSetValueLong(dro, 1000), 0);
    ASSERT_TRUE(WaitFor([&] {
        return LastErrors(
                   "VEXL: Encoder is mapped to an MPG, disable Mach4 then change encoder value") ==
               1;
    }));
    EXPECT_TRUE(WaitFor([&] { return RegValue(dro) == 0; }));
    EXPECT_EQ(board->Encoder(), 0);
    // Disabled, the edit reaches the board.
    ASSERT_EQ(core->api.mcCntlEnable(0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return !board->Enabled(); }));
    ASSERT_EQ(core->api.mcRegSetValueLong(dro, 1000), 0);
    EXPECT_TRUE(WaitFor([&] { return board->Encoder() == 1000; }));
    EXPECT_TRUE(WaitFor([&] { return RegValue(mpg) == 1000 && RegValue(dro) == 1000; }));
}

// Threading: a thread whose samples all lie between the board's start and
// stop markers, and one refused because the spindle runs too slowly.
class PluginThreading : public PluginCycles {
protected:
    void StartLathe() {
        Setting("SpindleSpeedMode", "PWM");
        Setting("SpindlePin", "Output2");
        Setting("SpindleRPMMode", "3");
        // 750 of 24000 RPM (a duty of 32/1024) is below the default minimum
        // duty of 5 %.
        Setting("PWMMinDutyCycle", "0");
        MapInProfile(kSigIndex, kIndexPin);
        StartMachine();
        Gcode("G21 G90 M3 S750");
        ASSERT_TRUE(WaitFor([&] { return board->Spindle().value == 32; }));
    }
};

TEST_F(PluginThreading, AThreadIsBracketedExactlyByItsMarkers) {
    StartLathe();
    ASSERT_TRUE(WaitFor([&] { return std::fabs(board->SpindleRpm() - 750.0f) < 15.0f; }, 8000));
    const std::string record = *dir + "/thread-record.tsv";
    ASSERT_EQ(board->StartRecord(record), 0);
    const int32_t threadLine = gcodeLine + 1;
    Gcode("G33 Z-5 K1");
    ExpectBoardAtPlanner("after the thread");
    board->StopRecord();
    EXPECT_EQ(board->Positions()[2], -5000);
    std::ifstream in(record);
    std::string line;
    int markers = 0, inside = 0, threadEntries = 0, outsideThread = 0;
    bool threading = false;
    while (std::getline(in, line)) {
        if (line == "# thread start") {
            threading = true;
            ++markers;
            continue;
        }
        if (line == "# thread stop") {
            threading = false;
            ++markers;
            continue;
        }
        if (line.empty() || line[0] == '#' || line[0] == 'm')
            continue;
        std::istringstream fields(line);
        long ms, moveId, gline, d0, d1, d2, d3;
        fields >> ms >> moveId >> gline >> d0 >> d1 >> d2 >> d3;
        const bool moves = d0 != 0 || d1 != 0 || d2 != 0 || d3 != 0;
        if (threading) {
            ++inside;
            threadEntries += gline == threadLine;
        } else {
            // The planner's stop request that ends the move follows the
            // marker; it carries the line but no motion.
            outsideThread += gline == threadLine && moves;
        }
    }
    EXPECT_EQ(markers, 2);
    EXPECT_GT(threadEntries, 0);
    EXPECT_EQ(inside, threadEntries) << "only the thread's samples between the markers";
    EXPECT_EQ(outsideThread, 0) << "none of the thread's motion outside them";
    EXPECT_TRUE(HostEnabled());
}

TEST_F(PluginThreading, AThreadIsRefusedWhileTheSpindleRunsTooSlowly) {
    StartLathe();
    ASSERT_EQ(board->SetSpindleLoad(0.3), 0);
    ASSERT_TRUE(WaitFor([&] { return std::fabs(board->SpindleRpm() - 225.0f) < 6.0f; }, 8000))
        << "measured " << board->SpindleRpm() << ", actual " << board->Spindle().actualRpm
        << ", target " << board->Spindle().targetRpm;
    Gcode("G33 Z-5 K1");
    EXPECT_TRUE(WaitFor([&] {
        return LastErrorsWith("VEXL: Cannot thread, RPM (") == 1 &&
               LastErrorsWith(") < 50% of commanded RPM (750)") == 1;
    }));
    EXPECT_TRUE(WaitFor([&] { return !HostEnabled(); }));
    ASSERT_TRUE(WaitStill());
    EXPECT_EQ(board->Positions()[2], 0);
}

TEST_F(PluginThreading, ASpindleThatSlowsDuringAThreadIsReportedOnce) {
    StartLathe();
    ASSERT_TRUE(WaitFor([&] { return std::fabs(board->SpindleRpm() - 750.0f) < 15.0f; }, 8000));
    Gcode("G33 Z-20 K1"); // 1.6 seconds of thread
    ASSERT_TRUE(WaitFor([&] { return board->GetMotion().threading; }));
    board->SetThreadRpmLow(true);
    EXPECT_TRUE(WaitFor([&] { return Count("Got Threading RPM Low from device") >= 1; }));
    ExpectBoardAtPlanner("after the thread");
    board->SetThreadRpmLow(false);
    // The flag stayed up for the rest of the thread: one report.
    EXPECT_EQ(Count("Got Threading RPM Low from device"), 1);
    EXPECT_EQ(LastErrors("VEXL: RPM too low, threading motion corrupt"), 1);
}

} // namespace

namespace {

// Home requests on the host's message thread while the tick rebuilds the
// axis records on every configuration: each request reads whole records and
// ends, reported once, and none leaves a motor queued.
class PluginCyclesConcurrency : public PluginCycles {};

TEST_F(PluginCyclesConcurrency, HomeRequestsWhileTheAxesAreRescannedEndOnceEach) {
    WireHomeX();
    StartMachine();
    ASSERT_EQ(board->SetSwitch(0, boardsim::SwitchRole::HomeBelow, -3000), 0);
    std::atomic<bool> stop{false};
    std::thread rescans([&] {
        while (!stop) {
            entry.msg(0, MSG_CONFIG_END, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    constexpr int kRequests = 20;
    for (int i = 0; i < kRequests; ++i) {
        entry.asyncMsg(0, MSG_HOME_AXIS, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    rescans.join();
    // A request that met the axis homing was refused without a completion.
    auto ended = [&] {
        return Count("Calling mcAxisHomeCompleteWithStatus(0,") +
               Count("while the axis is homing, request refused");
    };
    EXPECT_TRUE(WaitFor([&] { return ended() == kRequests; }, 10000)) << ended();
    EXPECT_EQ(Count("Home request axis 0"), kRequests);
    // No request left a motor queued: the axis homes again.
    ASSERT_TRUE(WaitFor([&] { return board->HomingState(0) == 0; }));
    Enable();
    ASSERT_EQ(Home(0), 0) << LogSince(mark);
}

} // namespace
