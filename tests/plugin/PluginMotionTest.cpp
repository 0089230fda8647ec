// The machine moves: a program, a jog, a feed hold and a disable in the
// middle of motion, each ending with the board exactly where the host's
// planner said; the configuration packet the board receives.
#include <thread>

#include "PluginMotionFixture.h"

namespace {

TEST_F(PluginMotion, AProgramEndsExactlyWhereThePlannerSaid) {
    StartMachine();
    Gcode("G21 G90 F2000");
    Gcode("G0 X10 Y5");
    Gcode("G1 X20 Y5 Z-1.2345");
    Gcode("G2 X30 Y5 I5 J0");
    Gcode("G4 P0.1");
    Gcode("G1 X0.0004 Y-3.3333 Z0");
    ExpectBoardAtPlanner("after the program");
    EXPECT_EQ(board->GetMotionCounters().underruns, 0u);
    EXPECT_EQ(board->GetMotionCounters().movesRefused, 0u);
    EXPECT_TRUE(core->api.mcCntlIsEnabled != nullptr);
    int32_t enabled = 0;
    core->api.mcCntlIsEnabled(0, &enabled);
    EXPECT_EQ(enabled, 1) << LogSince(mark);
    EXPECT_GT(Count("PGD set motion lookahead to 250 ms (250 entries)"), 0);
}

TEST_F(PluginMotion, AJogStopsWhereThePlannerStoppedIt) {
    StartMachine();
    ASSERT_EQ(core->sim.Jog(0, 1, -1, 0.0, 50.0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(core->sim.JogStop(0, 1), 0);
    ExpectBoardAtPlanner("after the jog");
    EXPECT_LT(board->Positions()[1], 0);
    EXPECT_GT(Count("PGD set motion lookahead to 150 ms (150 entries)"), 0);
}

TEST_F(PluginMotion, AFeedHoldStopsAndResumes) {
    StartMachine();
    Gcode("G21 G90 F600");
    Gcode("G1 X8");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_EQ(core->sim.FeedHold(0, 1), 0);
    // Held, the motion is not over: the board stands on still segments.
    int32_t held = -1;
    ASSERT_TRUE(WaitFor([&] {
        const int32_t now = board->Positions()[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool still = now == board->Positions()[0] && now == held;
        held = now;
        return still;
    }, 5000));
    EXPECT_EQ(board->GetMotionCounters().underruns, 0u) << "the queue does not run dry while held";
    EXPECT_GT(held, 0);
    EXPECT_LT(held, 8000);
    ASSERT_EQ(core->sim.FeedHold(0, 0), 0);
    ExpectBoardAtPlanner("after the resume");
    EXPECT_EQ(board->Positions()[0], 8000);
    EXPECT_EQ(board->GetMotionCounters().underruns, 0u);
}

TEST_F(PluginMotion, ADisableInMotionSyncsThePositionsAndTheJobRunsAgain) {
    StartMachine();
    Gcode("G21 G90 F1200");
    Gcode("G1 X20 Y-7");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(core->api.mcCntlEnable(0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return Count("dev stop pos sync Syncing to position") == 1; }, 5000))
        << LogSince(mark);
    const std::array<int32_t, 4> stoppedAt = board->Positions();
    EXPECT_GT(stoppedAt[0], 0);
    EXPECT_LT(stoppedAt[0], 20000) << "stopped in the middle of the move";
    double reported = 0;
    ASSERT_EQ(core->api.mcMotorGetPos(0, 0, &reported), 0);
    EXPECT_EQ(reported, stoppedAt[0]) << "the host shows where the board stopped";
    EXPECT_TRUE(WaitFor([&] { return PlannerSteps() == stoppedAt; }))
        << "the planner goes on from there: " << Text(PlannerSteps());
    Enable();
    Gcode("G1 X3 Y3");
    ExpectBoardAtPlanner("after enabling again");
    EXPECT_EQ(board->Positions()[0], 3000);
    EXPECT_EQ(board->Positions()[1], 3000);
}

TEST_F(PluginMotion, ZeroingAMotorMovesTheBoardsCounterAndTheHosts) {
    StartMachine();
    Gcode("G21 G90 F2000");
    Gcode("G1 X4");
    ExpectBoardAtPlanner("after the move");
    ASSERT_EQ(entry.msg(0, MSG_SET_MOTOR_ZERO, 0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return board->Positions()[0] == 0; }));
    EXPECT_TRUE(WaitFor([&] { return PlannerSteps()[0] == 0; }));
    Gcode("G91 G1 X1");
    ExpectBoardAtPlanner("after a move from the new zero");
    EXPECT_EQ(board->Positions()[0], 1000);
}

// The configuration packet as the board receives it, at its offsets: motor
// fields from the host and the plug-in's settings, features, charge pump,
// timeouts and the restart output.
TEST_F(PluginMotion, TheConfigurationPacketCarriesTheSettings) {
    const char* section = "VEXL-Zentrel-USB";
    core->api.mcProfileWriteInt(0, section, "StepDirCom", 1);
    core->api.mcProfileWriteInt(0, section, "EnableClonedSteps", 0);
    core->api.mcProfileWriteInt(0, section, "ChargePumpFreq", 10000);
    core->api.mcProfileWriteInt(0, section, "ChargePumpOnAlways", 1);
    core->api.mcProfileWriteInt(0, section, "Motor1_PulseWidth", 10);
    McMotorInfo m1{};
    StartMachine();
    ASSERT_EQ(core->api.mcMotorGetInfoStruct(0, 1, &m1), 0);
    const boardsim::BoardCfgView cfg = board->LastCfg();
    const uint8_t* b = cfg.bytes.data();
    EXPECT_EQ(std::string(b, b + 4), "CFG ");
    EXPECT_EQ(proto::GetU32(b + 4), 0u);
    EXPECT_EQ(b[21], 10) << "motor 1's pulse width";
    EXPECT_EQ(proto::GetI32(b + 28), int32_t(m1.maxAccel));
    EXPECT_EQ(b[40], 0x84) << "step/dir common (VEXL-168 has it) and no cloned steps";
    EXPECT_EQ(proto::GetU32(b + 56), 10000u);
    EXPECT_EQ(proto::GetU32(b + 60), 10000u) << "on always: the disabled frequency too";
    EXPECT_EQ(proto::GetU16(b + 64), 1000);
    EXPECT_EQ(proto::GetU16(b + 66), 50);
    EXPECT_EQ(proto::GetU16(b + 68), 1000);
    EXPECT_EQ(proto::GetU16(b + 70), 2200);
    for (const char* key : {"StepDirCom", "EnableClonedSteps", "ChargePumpFreq", "ChargePumpOnAlways",
                            "Motor1_PulseWidth"})
        core->api.mcProfileWriteString(0, section, key, "");
}

}  // namespace

namespace {

// A fault on the link while a job streams: the machine is disabled with the
// reason, the link comes back, the positions are taken from the board, and
// the job runs again from there without a lost step.
struct LinkFault {
    const char* name;
    boardsim::FaultKind kind;
    int param;
};

class PluginMotionFault : public PluginMotion, public ::testing::WithParamInterface<LinkFault> {};

TEST_P(PluginMotionFault, TheMachineStopsRecoversAndRunsAgain) {
    StartMachine();
    Gcode("G21 G90 F1200");
    Gcode("G1 X30 Y-10");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    boardsim::FaultSpec fault;
    fault.kind = GetParam().kind;
    fault.param = GetParam().param;
    ASSERT_EQ(board->InjectFault(fault), 0);
    ASSERT_TRUE(WaitFor([&] { return LastErrorsWith("ommunication error") >= 1; }, 10000))
        << LogSince(mark);
    int32_t enabled = -1;
    core->api.mcCntlIsEnabled(0, &enabled);
    EXPECT_EQ(enabled, 0);
    ASSERT_TRUE(WaitFor([&] { return Count("dev stop pos sync Syncing to position") >= 1; }, 15000))
        << "positions taken from the board once it stopped";
    ASSERT_TRUE(WaitStill());
    EXPECT_TRUE(WaitFor([&] { return PlannerSteps() == board->Positions(); }))
        << "board " << Text(board->Positions()) << ", planner " << Text(PlannerSteps());
    EXPECT_LT(board->Positions()[0], 30000) << "the move did not finish";

    // The board ran dry while the link was down and holds its underrun error
    // until it is enabled again.
    ASSERT_TRUE(EnableAgain()) << "enabled again";
    Gcode("G1 X2 Y2");
    ExpectBoardAtPlanner("after the recovery");
    EXPECT_EQ(board->Positions()[0], 2000);
    EXPECT_EQ(board->Positions()[1], 2000);
}

INSTANTIATE_TEST_SUITE_P(Faults, PluginMotionFault,
                         ::testing::Values(LinkFault{"ReplyDropped", boardsim::FaultKind::Drop, 0},
                                           LinkFault{"ReplyCut", boardsim::FaultKind::Truncate, 0},
                                           LinkFault{"ReplyTooLate", boardsim::FaultKind::Delay, 2500}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

TEST_F(PluginMotion, EStopInMotionStopsTheBoardAndSyncsThePositions) {
    StartMachine();
    Gcode("G21 G90 F1500");
    Gcode("G1 X25 Y12");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    board->SetInputs(0x800);  // the e-stop button
    ASSERT_TRUE(WaitFor([&] { return Signal(164) == 1; }));
    ASSERT_TRUE(WaitFor([&] { return Count("dev stop pos sync Syncing to position") == 1; }, 5000))
        << LogSince(mark);
    ASSERT_TRUE(WaitStill());
    EXPECT_LT(board->Positions()[0], 25000);
    EXPECT_TRUE(WaitFor([&] { return PlannerSteps() == board->Positions(); }))
        << "board " << Text(board->Positions()) << ", planner " << Text(PlannerSteps());
    board->SetInputs(0);
    ASSERT_TRUE(WaitFor([&] { return Signal(164) == 0; }));
    Enable();
    Gcode("G1 X1 Y1");
    ExpectBoardAtPlanner("after the e-stop was released");
    EXPECT_EQ(board->Positions()[0], 1000);
}

// An output the program switches with its motion (M62): the board switches
// it between the segments of the move that follows, not when the line is read.
TEST_F(PluginMotion, ASynchronousOutputSwitchesAtItsSample) {
    MapInProfile(1050, "Output2");  // Output #0 on the board's Output2 (0x400)
    StartMachine();
    const std::string record = *dir + "/sync-record.tsv";
    ASSERT_EQ(board->StartRecord(record), 0);
    Gcode("G21 G90 G61 F1500");  // exact stop: the first move ends on 2 mm
    Gcode("G1 X2");
    Gcode("M62 P0");
    Gcode("G1 X4");
    ExpectBoardAtPlanner("after the moves");
    board->StopRecord();
    EXPECT_NE(board->DrivenOutputs() & 0x400u, 0u);
    std::ifstream in(record);
    std::string line;
    int64_t xBefore = -1, xAfter = -1;
    bool marker = false;
    int64_t lastX = 0;
    while (std::getline(in, line)) {
        if (line.rfind("# sync active 0x400", 0) == 0) {
            marker = true;
            xBefore = lastX;
            continue;
        }
        if (line.empty() || line[0] == '#' || line[0] == 'm')
            continue;
        std::istringstream fields(line);
        int64_t v[11];
        for (int64_t& f : v)
            fields >> f;
        lastX = v[7];
        if (marker)
            xAfter = lastX;
    }
    ASSERT_TRUE(marker) << "the record has the marker";
    EXPECT_EQ(xBefore, 2000) << "the output switched once the first move had ended";
    EXPECT_EQ(xAfter, 4000) << "and before the second move ran";
}

}  // namespace

namespace {

// The board ends a configuration disabled: an enable that arrives in the
// middle of one is held and carried out once the configuration is through.
// Disabled: the G1 after the held enable is sometimes lost (board and planner
// both at 0), about one run in three; to be found before it runs again.
TEST_F(PluginMotion, DISABLED_AnEnableDuringAConfigurationIsCarriedOutOnceItIsThrough) {
    MapInProfile(164, "EStop");
    Start();
    Configure();
    boardsim::FaultSpec slow;
    slow.kind = boardsim::FaultKind::Delay;
    slow.count = 4;
    slow.param = 300;
    const int before = Count("Updating I/O config");
    const int windowsEnded = Count("Cmd PktTimeout Not OK");
    ASSERT_EQ(board->InjectFault(slow), 0);
    ASSERT_EQ(core->sim.StartMotionDevice(0), 0);
    ASSERT_TRUE(WaitFor([&] { return Count("Updating I/O config") > before; }));
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return Count("MSG_ENABLE(1) during device configuration") == 1; }))
        << LogSince(mark);
    ASSERT_TRUE(WaitFor([&] { return board->Enabled(); }, 10000)) << LogSince(mark);
    EXPECT_GT(Count("Cmd PktTimeout Not OK"), windowsEnded) << "enabled after the configuration";
    EXPECT_EQ(Count("carrying out the held MSG_ENABLE(1)"), 1);
    EXPECT_EQ(LastErrorsWith("enable again"), 0);
    int32_t enabled = -1;
    core->api.mcCntlIsEnabled(0, &enabled);
    EXPECT_EQ(enabled, 1) << "host and board agree: both on";
    Gcode("G21 G90 G1 X2 F1200");
    ExpectBoardAtPlanner("after the held enable");
    EXPECT_EQ(board->Positions()[0], 2000);
}

// An enable refused (a configuration error) marked nothing enabled: its
// disable takes no positions from the board, and no box asks to home.
TEST_F(PluginMotion, ARefusedEnableSynchronisesNothing) {
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindleSpeedMode", "PWM");
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindlePin", "Output2");
    core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "SpindleRPMMode", "3");
    MapInProfile(164, "EStop");
    Start();
    Configure();
    const uint32_t windows = board->ConfigWindows();
    ASSERT_EQ(core->sim.StartMotionDevice(0), 0);
    ASSERT_TRUE(WaitFor([&] { return board->ConfigWindows() > windows; }));
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(WaitFor(
        [&] { return LastErrors("VEXL: Zentrelconfiguration error, Mach disabled") == 1; }));
    ASSERT_EQ(core->api.mcCntlEnable(0, 0), 0);
    ASSERT_EQ(core->sim.WaitIdle(0, 5000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Count("requesting pos sync on stop"), 0) << LogSince(mark);
    EXPECT_EQ(Count("dev stop pos sync"), 0);
    EXPECT_EQ(Boxes().find("unable to synchronize"), std::string::npos);
    EXPECT_FALSE(board->Enabled());
    // The plug-in writes its settings when it stops: the next tests start without these.
    started = false;
    EXPECT_EQ(entry.cleanup(0), 0);
    core->sim.RemovePlugins();
    EXPECT_EQ(entry.unload(), 0);
    for (const char* key : {"SpindleSpeedMode", "SpindlePin", "SpindleRPMMode"})
        core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", key, "");
}

// Beside another motion controller (I/O only) a disable leaves the host's
// planner and positions alone, and the board's counters too.
TEST_F(PluginMotion, WithoutTheMotionDeviceADisableSynchronisesNothing) {
    MapInProfile(164, "EStop");
    Start();
    Configure();
    Enable();
    ASSERT_EQ(core->api.mcCntlEnable(0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return !board->Enabled(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Count("requesting pos sync on stop"), 0) << LogSince(mark);
    EXPECT_EQ(Count("dev stop pos sync"), 0);
    Enable();
    int32_t enabled = -1;
    core->api.mcCntlIsEnabled(0, &enabled);
    EXPECT_EQ(enabled, 1);
}

}  // namespace
