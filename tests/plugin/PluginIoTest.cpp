// The plug-in's inputs, outputs and configuration as a user meets them: a
// board found by auto-scan, the host's signals mapped to the board's pins in
// the profile, the configuration applied after its delay, inputs moved on
// the board, outputs set by the host, e-stop, and the refusals of enable.
#include "PluginIoFixture.h"

namespace {

// Follows one path each way: a board input to a host signal, and a host output to a board pin.
// Then an e-stop pressed while enabled must drop the board's enable and keep the host from
// enabling again.
TEST_F(PluginIo, InputsOutputsAndEStopPassBetweenBoardAndHost) {
    MapInProfile(1, "Input2");           // Input #0
    MapInProfile(164, "EStop");          // E-Stop
    MapInProfile(1141, "Output1");       // Spindle On
    board->SetInputs(0);
    Start();
    Configure();
    // Configuring once sends exactly one MAP request and logs one I/O update.
    EXPECT_EQ(board->RequestCount(proto::kMAP), 1u);
    EXPECT_EQ(Count("Updating I/O config"), 1);

    // 0x2 is Input2's bit, which the profile mapped to signal 1.
    board->SetInputs(0x2);
    EXPECT_TRUE(WaitFor([&] { return Signal(1) == 1; })) << "an input moved on the board reaches the host";
    board->SetInputs(0);
    EXPECT_TRUE(WaitFor([&] { return Signal(1) == 0; }));

    SetSignal(1141, 1);
    // Output1, mapped to signal 1141, shows on the board as bit 0x200.
    EXPECT_TRUE(WaitFor([&] { return (board->Outputs() & 0x200) != 0; })) << "a host output reaches the board";
    SetSignal(1141, 0);
    EXPECT_TRUE(WaitFor([&] { return (board->Outputs() & 0x200) == 0; }));

    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return board->Enabled(); }));
    // 0x800 is the EStop pin's bit, the same mask the signal-map test expects for the e-stop role.
    board->SetInputs(0x800);  // the e-stop button is pressed
    EXPECT_TRUE(WaitFor([&] { return Signal(164) == 1; }));
    EXPECT_TRUE(WaitFor([&] { return Count("ProcessSigChangedMsg for ISIG #164 (E-Stop), value=1") == 1; }));
    EXPECT_TRUE(WaitFor([&] { return !board->Enabled(); })) << "e-stop takes the board's enable away";
    // While the e-stop holds, the host's enable call fails with -18 instead of 0.
    EXPECT_EQ(core->api.mcCntlEnable(0, 1), -18) << "the host stays off while e-stop is active";
}

TEST_F(PluginIo, TheBoardsSignalMapFollowsTheProfile) {
    MapInProfile(97, "Input1");                 // Motor 0 ++
    MapInProfile(164, "EStop", true);           // E-Stop, active low
    MapInProfile(161, "Input6");                // Probe
    Start();
    Configure();
    boardsim::SignalMapView map = board->SignalMap();
    ASSERT_TRUE(map.received);
    // Signal 97 on Input1 gives role 0 the mask 0x1, active high because it was mapped without
    // activeLow; the e-stop was mapped active low, so its active-high mask is 0.
    EXPECT_EQ(map.roleMasks[0], 0x1u);
    EXPECT_EQ(map.activeHigh[0], 0x1u);
    EXPECT_EQ(map.roleMasks[proto::map::kRoleEStop], 0x800u);
    EXPECT_EQ(map.activeHigh[proto::map::kRoleEStop], 0u);
    EXPECT_EQ(map.roleMasks[proto::map::kRoleProbe], 0x100u);
}

TEST_F(PluginIo, AConfigurationErrorRefusesTheEnable) {
    // Five output signals all mapped to the one pin Relay make the plug-in's output mapping fail.
    for (int32_t signal : {1141, 1142, 1143, 1144, 1145})
        MapInProfile(signal, "Relay");
    Start();
    Configure();
    EXPECT_TRUE(Boxes().find("Unknown internal error mapping output signals") != std::string::npos);
    // The enable call itself returns 0; the refusal comes after, as the plug-in disables the host
    // and posts the error, and the board never enables.
    EXPECT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return Count("MachEnable(0) from 'MSG_ENABLE(1) with cfg error'") == 1; }));
    EXPECT_EQ(LastErrors("VEXL: Zentrelconfiguration error, Mach disabled"), 1);
    EXPECT_FALSE(board->Enabled());
}

TEST_F(PluginIo, DisablingAfterAnEnableRequestsTheStopSynchronisationOnce) {
    MapInProfile(164, "EStop");
    Start();
    Configure();
    // The motion device's positions are the ones to synchronise.
    const uint32_t windows = board->ConfigWindows();
    // Starting the motion device opens another configuration window; waiting for it means the
    // board is configured before the enable.
    ASSERT_EQ(core->sim.StartMotionDevice(0), 0);
    ASSERT_TRUE(WaitFor([&] { return board->ConfigWindows() > windows; }));
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return board->Enabled(); }));
    ASSERT_EQ(core->api.mcCntlEnable(0, 0), 0);
    EXPECT_EQ(Count("MSG_ENABLE(0) requesting pos sync on stop"), 1);
    // A second disable message with no enable in between must not request the synchronisation
    // again, so the count stays at one.
    EXPECT_EQ(entry.msg(0, MSG_ENABLE, 0, 0), 0);
    EXPECT_EQ(Count("MSG_ENABLE(0) requesting pos sync on stop"), 1);
}

TEST_F(PluginIo, OnlyTheFirstConfigurationWaitsForTheStartUpDelay) {
    Start();
    Configure();
    // The first configuration waits at least the 250 ms start-up delay named in the log line
    // below.
    EXPECT_GE(ConfigDelay(0), 250);
    EXPECT_EQ(Count("Got first CONFIG on startup, scheduling delayed CONFIG (250 ms"), 1);
    ASSERT_EQ(entry.msg(0, MSG_CONFIG_START, 0, 0), 0);
    EXPECT_TRUE(Count("Editing configuration, halting I/O updates") == 1);
    Configure();
    // Later ones are due on the next tick: well under the start-up delay
    // even on a loaded machine.
    EXPECT_LT(ConfigDelay(1), 250) << "later ones do not wait for the start-up delay";
    EXPECT_EQ(Count("Got first CONFIG on startup"), 1);
    EXPECT_EQ(board->RequestCount(proto::kMAP), 2u);
}

TEST_F(PluginIo, TheLinkRecoveredIsConfiguredAgain) {
    Start();
    Configure();
    // The link's first synchronisation came before any configuration.
    const int skippedAtStart = Count("skipping SYNC config request");
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    // A silent board answers nothing, so the link's reply timeout disables the host.
    board->SetSilent(true);
    // One reply timeout (2 s) and the tick after it.
    EXPECT_TRUE(WaitFor([&] { return Count("MachEnable(0) from 'Lost Sync'") >= 1; }, 3500))
        << LogSince(mark);
    board->SetSilent(false);
    EXPECT_TRUE(WaitFor([&] { return Count("ProcessDeviceCommErrors SYNC config request") >= 1; }));
    EXPECT_TRUE(WaitFor([&] { return Count("Updating I/O config") == 2; }));
    EXPECT_TRUE(WaitFor([&] { return board->RequestCount(proto::kMAP) == 2u; }));
    // The synchronisation after the recovery is not skipped, so only the skips from start-up are
    // counted.
    EXPECT_EQ(Count("skipping SYNC config request"), skippedAtStart);
}

TEST_F(PluginIo, TheIoLogWritesTheFirstTickAndThenOnlyChanges) {
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "EnableIODebugLog", 1);
    MapInProfile(1, "Input2");
    board->SetInputs(0);
    Start();
    Configure();
    usleep(100000);
    board->SetInputs(0x2);
    ASSERT_TRUE(WaitFor([&] { return Signal(1) == 1; }));
    usleep(100000);
    board->SetInputs(0);
    ASSERT_TRUE(WaitFor([&] { return Signal(1) == 0; }));
    usleep(100000);
    // The plug-in is stopped here so that the log file is complete before it is read; started is
    // cleared so that TearDown does not stop it twice.
    EXPECT_EQ(entry.cleanup(0), 0);
    core->sim.RemovePlugins();
    EXPECT_EQ(entry.unload(), 0);
    started = false;
    // The profile outlives the test, so the debug log setting is turned off again.
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "EnableIODebugLog", 0);

    std::ifstream in(*dir + "/Profiles/Default/VEXLIODebug.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << "header, the first tick, the input rising, the input falling";
    EXPECT_EQ(lines[0], "--- Time ---  ----------- Inputs -------------  ----------- Outputs  -----------");
    const std::string zeros(32, '0');
    // Input2 is bit 0x2; printed in 32 digits, most significant bit first, that is 30 zeros
    // followed by 10.
    const std::string input1 = std::string(30, '0') + "10";
    std::regex record("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}  ([01]{32})  ([01]{32})");
    std::smatch m;
    for (size_t i = 1; i < lines.size(); ++i)
        ASSERT_TRUE(std::regex_match(lines[i], m, record)) << lines[i];
    ASSERT_TRUE(std::regex_match(lines[1], m, record));
    EXPECT_EQ(m[1], zeros);
    EXPECT_EQ(m[2], zeros);
    ASSERT_TRUE(std::regex_match(lines[2], m, record));
    EXPECT_EQ(m[1], input1);
    ASSERT_TRUE(std::regex_match(lines[3], m, record));
    EXPECT_EQ(m[1], zeros);
}

TEST_F(PluginIo, ZeroingAMotorNeedsTheMotionDeviceAndAValidMotor) {
    Start();
    // Before the motion device starts, zeroing is ignored and still answers 0.
    EXPECT_EQ(entry.msg(0, MSG_SET_MOTOR_ZERO, 4, 0), 0);
    EXPECT_EQ(Count("MSG_SET_MOTOR_ZERO motor 4 ignored, not motion device"), 1);
    ASSERT_EQ(entry.msg(0, MSG_START_MOTION_DEV, 0, 0), 0);
    // Once the device runs, motor 4 is refused with -14, which also disables the host; motor 2 is
    // accepted.
    EXPECT_EQ(entry.msg(0, MSG_SET_MOTOR_ZERO, 4, 0), -14);
    EXPECT_EQ(Count("MachEnable(0) from 'SetMotorZero bad motor'"), 1);
    EXPECT_EQ(LastErrors("VEXL: Attempt to zero invalid motor number 4"), 1);
    EXPECT_EQ(entry.msg(0, MSG_SET_MOTOR_ZERO, 2, 0), 0);
    EXPECT_EQ(Count("SetMotorZero(2)"), 1);
    ASSERT_EQ(entry.msg(0, MSG_STOP_MOTION_DEV, 0, 0), 0);
}

TEST_F(PluginIo, ADisabledPlugInConnectsNothingAndRegistersItsLastModel) {
    core->api.mcProfileWriteInt(0, "Plugins", "VEXL-Zentrel-USB", 0);
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", 5);
    Start();
    EXPECT_EQ(board->GetCounters().requests, 0u) << "a disabled plug-in talks to no board";
    HMCIO io = 0;
    // With no board spoken to, the pins registered are those of the model saved in the profile.
    EXPECT_EQ(core->api.mcIoGetHandle(0, "ZentrelUSB/Pin10_EStop", &io), 0) << "VEXL-158 pins";
    EXPECT_EQ(Count("Polling timer started"), 0);
    EXPECT_EQ(entry.msg(0, MSG_ENABLE, 1, 0), 0);
    EXPECT_EQ(Count("ProcessMsg: Plug-in is disabled, ignoring MSG_ENABLE"), 1);
    // Enabled again in the profile, since the later tests share it.
    core->api.mcProfileWriteInt(0, "Plugins", "VEXL-Zentrel-USB", 1);
}

}  // namespace
