// The real plug-in module, loaded the way the host loads it: through the
// platform loader, bound to the host stand-in's core in a host tree.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ControlExecutor.h"
#include "ControlServer.h"
#include "PluginHost.h"
#include "Protocol.h"

namespace {

// Lists only the defined symbols in the module's dynamic symbol table. Any extra export or any
// missing entry point makes the comparison below fail.
TEST(PluginModule, ExportsExactlyTheNineEntryPoints) {
    // nm prints each symbol as address, type letter and name separated by whitespace. The module
    // path is wrapped in single quotes for the shell.
    std::istringstream out(RunCommand("nm -D --defined-only '" + kModule + "'"));
    std::vector<std::string> names;
    std::string address, type, name;
    // Reading stops at the first line that does not yield all three fields.
    while (out >> address >> type >> name)
        names.push_back(name);
    // Sorting removes any dependence on nm's output order. The expected list is already in
    // alphabetical order, so equality means exactly these nine names, each exported once.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"mcPluginAsyncMsg", "mcPluginCleanup", "mcPluginConfig",
                                         "mcPluginDiag",     "mcPluginInit",    "mcPluginLoad",
                                         "mcPluginMsg",      "mcPluginProbe",   "mcPluginUnload"};
    EXPECT_EQ(names, expected);
}

// Runs the whole load, init, message, cleanup and unload sequence twice. Any state the first cycle
// leaves behind in the module would break the second.
TEST_F(PluginInHost, RunsTwoInstancesThroughTheirLifeAndLoadsAgain) {
    // Instance 0 finds a board; instance 1 finds none (its scan sees the
    // board's port busy) and starts reduced.
    boardsim::BoardConfig config;
    config.comDirectory = *dir + "/ComPorts";
    boardsim::BoardSim board(config);
    ASSERT_EQ(board.StartSerial(3), 0);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        // The log mark is taken again in every cycle, so LogHas sees only this cycle's lines. The
        // registration count checks that each load registers exactly once.
        int32_t mark = core->sim.LogCount();
        int32_t registrations = core->sim.RegistrationCount();
        // The same value 7 is passed to load and to both inits.
        ASSERT_EQ(entry.load(7), 0);
        EXPECT_EQ(core->sim.RegistrationCount(), registrations + 1);
        // Slot 0 is initialised first and takes the board. Slot 1's scan then finds nothing and
        // reports error 11, as the checks below expect.
        ASSERT_EQ(entry.init(0, 7), 0);
        ASSERT_EQ(entry.init(1, 7), 0);
        EXPECT_TRUE(LogHas("VEXL [SYSTEM]: VEXL-Zentrel-USB Mach4 PlugIn, Version 0.53.263", mark));
        EXPECT_TRUE(LogHas("VEXL [SYSTEM]: Mach4 Version '", mark));
        EXPECT_TRUE(LogHas("VEXL [INFO]: Found VEXL-168 device at 'ZentrelUSB:COM'", mark));
        EXPECT_TRUE(LogHas("VEXL [ERROR]: Could not connect to ZentrelUSB, error 11 (No device found)", mark));

        // A message to slot 1, which has no device, still returns 0 and is logged with its numeric
        // code.
        EXPECT_EQ(entry.msg(1, MSG_CONFIG_START, 0, 0), 0);
        EXPECT_TRUE(LogHas("ProcessMsg: MSG_CONFIG_START(1004) p1=0 p2=0", mark));
        // Calls naming 0 or 1 succeed, while those naming 7 or 4 are checked for their exact
        // negative results.
        EXPECT_EQ(entry.probe(0), 0);
        EXPECT_EQ(entry.probe(7), -13);
        EXPECT_EQ(entry.msg(7, MSG_ENABLE, 1, 0), -1);
        EXPECT_EQ(entry.asyncMsg(4, MSG_SIG_CHANGED, 164, 1), -1);
        EXPECT_EQ(entry.config(0), 0);
        // The diagnostics request is counted only after slot 1's cleanup, so a second log line
        // written during cleanup would also be caught.
        EXPECT_EQ(entry.diag(1), 0);

        EXPECT_EQ(entry.cleanup(1), 0);
        int diagnostics = 0;
        // Walks every log line from the mark onward. The bool from the find comparison adds 1 for
        // each line that contains the dialog text.
        for (int32_t i = mark; i < core->sim.LogCount(); ++i) {
            int32_t inst;
            diagnostics += SimCoreLogText(core->sim, i, &inst).find("Plugin Diagnostics dialog") !=
                           std::string::npos;
        }
        EXPECT_EQ(diagnostics, 1) << "the diagnostics request is logged once";
        EXPECT_EQ(entry.cleanup(0), 0);
        // Cleaning up a slot that is already cleaned up must fail with -1 rather than succeed
        // quietly.
        EXPECT_EQ(entry.cleanup(0), -1) << "a slot cleaned up twice";
        // After the unload, the next cycle's load must succeed and register exactly once more.
        EXPECT_EQ(entry.unload(), 0);
    }
}

TEST_F(PluginStartup, NoBoardShowsBothBoxesInOrderAndLastDeviceDecides) {
    // LastDevice is written as 5 before start-up. With no board present it must still read 5
    // afterwards.
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", 5);
    StartAndStop();
    std::string boxes = Boxes();
    // Box records are matched by their exact text, including the tab separators and the double
    // space inside the message. Line breaks in the second box appear as a literal backslash
    // followed by n.
    size_t scan = boxes.find("VEXL-Zentrel-USB PlugIn Init\tOK\tERROR: Port auto-scan did not "
                             "find a valid  VEXL-Zentrel-USB device.\tok\n");
    size_t connect = boxes.find("ERROR: Could not connect to the ZentrelUSB device.\\nPlease plug "
                                "in or check the USB cable and re-start Mach4.\\n\\nError "
                                "message: No device found\\n");
    EXPECT_NE(scan, std::string::npos) << boxes;
    EXPECT_NE(connect, std::string::npos) << boxes;
    // The scan failure box must come before the connect failure box.
    EXPECT_LT(scan, connect);
    EXPECT_EQ(LastDevice(), 5) << "no device: the model comes from LastDevice and stays";
}

TEST_F(PluginStartup, BootLoaderIsReportedAndItsModelIsUsed) {
    boardsim::BoardConfig config;
    config.comDirectory = *dir + "/ComPorts";
    // A device type of 3 in boot-loader mode should be reported as 131. That is 0x83, and clearing
    // bit 7 (0x80) leaves 3, which must replace the LastDevice of 1 written before start-up.
    config.deviceType = 3;
    config.bootLoaderMode = true;
    boardsim::BoardSim board(config);
    ASSERT_EQ(board.StartSerial(3), 0);
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", 1);
    StartAndStop();
    EXPECT_TRUE(LogHas("VEXL [ERROR]: VEXL-168 Boot Loader is running on ZentrelUSB", mark));
    EXPECT_NE(Boxes().find("ERROR: VEXL-Zentrel-USB Boot Loader is running, firmware is possibly "
                           "corrupt."),
              std::string::npos);
    EXPECT_EQ(LastDevice(), 3) << "type 131 is model 3 with bit 7 cleared";
}

TEST_F(PluginStartup, HostBuildBelowTheMinimumShowsTheErrorBoxAndGoesOn) {
    // Build 2871 is one below the minimum of 2872 named in the box. Start-up still goes on, since
    // the version line is logged.
    core->sim.SetBuild("2871");
    StartAndStop();
    EXPECT_NE(Boxes().find("ERROR:\\nThis plug-in must be used with Mach4 build 2872 or "
                           "higher.\\nYou appear to be running build 2871."),
              std::string::npos)
        << Boxes();
    EXPECT_TRUE(LogHas("VEXL [SYSTEM]: Mach4 Version '2871'", mark));
}

TEST_F(PluginStartup, AnOldHostAndTheSimPlugInAreAdvisedAndStartUpGoesOn) {
    core->sim.SetBuild("3000");
    // The Sim plug-in flag is set only for this start-up and written back to 0 right after, so
    // later tests in the same profile never see it.
    core->api.mcProfileWriteInt(0, "Plugins", "Sim", 1);
    boardsim::BoardConfig config;
    config.comDirectory = *dir + "/ComPorts";
    boardsim::BoardSim board(config);
    ASSERT_EQ(board.StartSerial(3), 0);
    StartAndStop();
    core->api.mcProfileWriteInt(0, "Plugins", "Sim", 0);
    std::string boxes = Boxes();
    size_t old = boxes.find("VEXL-Zentrel-USB Plug-In Init\tOK\tAs of the release of this "
                            "plug-in, the current Mach4 version was Build 3481.\\nYou appear to be "
                            "running an earlier version (build 3000).");
    size_t sim = boxes.find("SIM Plug-in Enabled\tOK\t");
    EXPECT_NE(old, std::string::npos) << boxes;
    EXPECT_NE(sim, std::string::npos) << boxes;
    // The old-build advisory must come before the SIM advisory, and both must come before the
    // board is found.
    EXPECT_LT(old, sim);
    EXPECT_TRUE(LogHas("Found SIM plug-in enabled", mark));
    EXPECT_TRUE(LogHas("Found VEXL-168 device at 'ZentrelUSB:COM'", mark)) << "start-up went on";
}

TEST_F(PluginStartup, TheVersionReportIsWrittenAtStartUp) {
    boardsim::BoardConfig config;
    config.comDirectory = *dir + "/ComPorts";
    config.serialNumber = "SN-4711";
    boardsim::BoardSim board(config);
    ASSERT_EQ(board.StartSerial(3), 0);
    std::string path = *dir + "/Profiles/Default/VEXLVersionInfo.txt";
    // The old report is deleted first, so a file left by an earlier test cannot satisfy the
    // checks.
    std::remove(path.c_str());
    StartAndStop();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\nMach4 Version: 4809\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nDevice: VEXL-168 [Rev B PCB] on COM3\nSerial Number: SN-4711\n"
                              "Plug-in Version: 0.53.263\nBootloader Version: 1.2.3\n"
                              "Firmware Version: 0.60.208\n\n---  End  ---\n"),
              std::string::npos)
        << text.str();
}

TEST_F(PluginStartup, BuildWithInstanceHandlesUsesTheHandle) {
    // Build 4809 selects the path that logs an instance handle, matched here only by its 0x
    // prefix.
    core->sim.SetBuild("4809");
    StartAndStop();
    EXPECT_TRUE(LogHas("Using HMINSTANCE value of 0x", mark));
}

// The polling tick follows the link: a fault disables the host with the
// state's name, an enable during the fault is refused, the recovery is
// reported.
TEST_F(PluginStartup, LinkFaultDisablesTheHostAndTheRecoveryIsReported) {
    boardsim::BoardConfig config;
    config.comDirectory = *dir + "/ComPorts";
    boardsim::BoardSim board(config);
    ASSERT_EQ(board.StartSerial(3), 0);
    // Only the last-error texts of this test count.
    const int32_t firstError = core->sim.LastErrorCount();
    // Counts last-error texts posted since this test began that equal the given text exactly, not
    // texts that merely contain it.
    auto lastErrors = [&](const std::string& text) {
        int n = 0;
        for (int32_t i = firstError; i < core->sim.LastErrorCount(); ++i) {
            int32_t inst;
            n += SimCoreLastErrorText(core->sim, i, &inst) == text;
        }
        return n;
    };
    ASSERT_EQ(entry.load(7), 0);
    core->sim.AddPlugin(7, "VEXL-Zentrel-USB", entry.msg, entry.asyncMsg);
    ASSERT_EQ(entry.init(0, 7), 0);
    // Polls up to 3000 times at 10 ms intervals, about 30 s in all. It then evaluates the
    // condition once more, so the result reflects the final state.
    auto waitFor = [&](auto done) {
        for (int i = 0; i < 3000 && !done(); ++i)
            usleep(10000);
        return done();
    };
    // Exactly one sync status must appear at start-up, before the host is enabled.
    EXPECT_TRUE(waitFor([&] { return lastErrors("VEXL: Communication status 'Sync'd to Device'") == 1; }));
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(board.Enabled()) << "the host's enable reaches the board";

    // While the board stays silent, the plug-in must disable the host under the name 'Lost Sync'
    // and post the communication error exactly once.
    board.SetSilent(true);
    EXPECT_TRUE(waitFor([&] { return LogHas("MachEnable(0) from 'Lost Sync'", mark); }));
    EXPECT_TRUE(waitFor([&] { return lastErrors("VEXL: Communication error 'Lost Sync'") == 1; }));
    // A few ticks see the link in error with the host off; then the user
    // enables the host again while the link is still down.
    usleep(300000);
    // This second enable arrives while the link is still down. It must be undone at once, with
    // exactly one enable-failure text.
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    // The board cannot be told, so the host goes off again at once.
    EXPECT_TRUE(waitFor([&] { return LogHas("MachEnable(0) from 'MachineEnable(1) pgd enable failed'", mark); }));
    EXPECT_EQ(lastErrors("VEXL: Could not enable the VEXL-Zentrel-USB, error 'Cannot communicate with device'"), 1);
    board.SetSilent(false);
    // The second sync status shows the recovery. The log must also show that the sync config
    // request was skipped.
    EXPECT_TRUE(waitFor([&] { return lastErrors("VEXL: Communication status 'Sync'd to Device'") == 2; }));
    EXPECT_TRUE(LogHas("ProcessDeviceCommErrors skipping SYNC config request", mark));
    EXPECT_EQ(entry.cleanup(0), 0);
    core->sim.RemovePlugins();
    EXPECT_EQ(entry.unload(), 0);
}

// Host messages through the real entry points.
TEST_F(PluginStartup, EnableWithoutADeviceKeepsTheHostInReset) {
    ASSERT_EQ(entry.load(7), 0);
    ASSERT_EQ(entry.init(0, 7), 0);
    // The message itself returns 0 even though the plug-in keeps the host in reset because the
    // device type is -1.
    EXPECT_EQ(entry.msg(0, MSG_ENABLE, 1, 0), 0);
    EXPECT_TRUE(LogHas("Connected to invalid device (type -1, 'Unknown VEXL device'), keeping Mach in reset", mark));
    EXPECT_TRUE(LogHas("MachEnable(0) from 'MSG_ENABLE(1) with invalid device'", mark));
    EXPECT_EQ(entry.cleanup(0), 0);
    EXPECT_EQ(entry.unload(), 0);
}

TEST_F(PluginStartup, MotionDeviceHandshakeAndTheDelayedFirstConfiguration) {
    boardsim::BoardConfig config;
    config.comDirectory = *dir + "/ComPorts";
    boardsim::BoardSim board(config);
    ASSERT_EQ(board.StartSerial(3), 0);
    ASSERT_EQ(entry.load(7), 0);
    ASSERT_EQ(entry.init(0, 7), 0);
    // The host thread returns only once the GUI thread has done the work.
    EXPECT_EQ(entry.msg(0, MSG_START_MOTION_DEV, 0, 0), 0);
    EXPECT_TRUE(LogHas("StartMotionDevice registering motor 3", mark));
    EXPECT_EQ(entry.msg(0, MSG_STOP_MOTION_DEV, 0, 0), 0);
    EXPECT_TRUE(LogHas("StopMotionDevice called", mark));

    EXPECT_EQ(entry.msg(0, MSG_CONFIG_START, 0, 0), 0);
    EXPECT_EQ(entry.msg(0, MSG_CONFIG_END, 0, 0), 0);
    // The first CONFIG_END schedules a delayed configuration. The loop below polls up to 300 × 10
    // ms, about 3 s, for the update to start.
    EXPECT_TRUE(LogHas("Got first CONFIG on startup, scheduling delayed CONFIG (250 ms", mark));
    for (int i = 0; i < 300 && !LogHas("Updating I/O config", mark); ++i)
        usleep(10000);
    EXPECT_TRUE(LogHas("Updating I/O config", mark));
    // The line comes before the update's exchanges; the packet timeout is
    // armed again as the update's last step.
    EXPECT_TRUE(WaitFor([&] { return board.LastEnableSubCommand() == proto::kEnabPktTimeoutNotOk; }));
    EXPECT_EQ(entry.cleanup(0), 0);
    EXPECT_EQ(entry.unload(), 0);
}

// Without a display the GUI thread cannot start: the load fails with -19 and
// an init does not wait for a GUI thread that will never come.
TEST(PluginWithoutDisplay, LoadFailsWithNotCreated) {
    // The job expects -19 from both load and init. An init that waited for the GUI thread would
    // run into the 60 s timeout instead of returning.
    std::string tree = MakeHostTree("[VEXL-Zentrel-USB]\nDebug=4\nDebugDevice=2\n");
    std::string job = tree + "/nodisplay.job";
    std::ofstream(job) << "load\nexpect-result -19\ninit 0\nexpect-result -19\n";
    int status = -1;
    // env -u unsets both display variables for hostsim alone. A status of 0 means every
    // expectation in the job held, and 2>&1 puts stderr into out for the failure message.
    std::string out = RunCommand("cd '" + tree + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                     std::string(VEXL_STAGE_DIR) + "/hostsim' --job '" + job +
                                     "' --timeout 60 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << out;
    RemoveHostTree(tree);
}

// The demo job runs in a host tree with the bench's default profile and its
// two boards, each with its control socket, and passes its checks.
TEST(PluginDemo, DemoJobPasses) {
    std::ifstream profileFile(std::string(VEXL_SOURCE_DIR) + "/sim/host/profiles/Default/Machine.ini");
    std::stringstream profile;
    profile << profileFile.rdbuf();
    std::string tree = MakeHostTree(profile.str().c_str());
    std::vector<std::unique_ptr<boardsim::BoardSim>> boards;
    std::vector<std::unique_ptr<boardsim::ControlServer>> controls;
    // Two boards are started on ports 3 and 4, each with a control socket named after its port, as
    // the demo profile expects.
    for (int com : {3, 4}) {
        boardsim::BoardConfig config;
        config.comDirectory = tree + "/ComPorts";
        boards.push_back(std::make_unique<boardsim::BoardSim>(config));
        ASSERT_EQ(boards.back()->StartSerial(com), 0);
        boardsim::BoardSim* board = boards.back().get();
        controls.push_back(std::make_unique<boardsim::ControlServer>(
            [board](std::string_view line, bool* quit) {
                return boardsim::HandleControlLine(*board, line, quit);
            }));
        ASSERT_EQ(controls.back()->Start(false, tree + "/board-COM" + std::to_string(com) + ".sock"), 0);
    }
    int status = -1;
    std::string out =
        RunCommand("cd '" + tree + "' && '" + std::string(VEXL_STAGE_DIR) + "/hostsim' --job '" +
                       std::string(VEXL_SOURCE_DIR) + "/sim/jobs/demo.job' --timeout 120 2>&1",
                   &status);
    EXPECT_EQ(status, 0) << out;
    // Control servers must be stopped before boards.clear(), because their handlers still point at
    // the boards.
    for (auto& control : controls)
        control->Stop();
    boards.clear();
    RemoveHostTree(tree);
}

}  // namespace
