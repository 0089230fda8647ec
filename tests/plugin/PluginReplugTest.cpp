// A board unplugged and plugged in again while the host runs, as a user meets
// it: hostsim runs the real plug-in through a job, the board stand-in closes
// its port and comes back under its old COM name or under another one.
#include <fstream>
#include <memory>
#include <vector>

#include "ControlExecutor.h"
#include "ControlServer.h"
#include "PluginHost.h"

namespace {

struct ReplugCase {
    const char* name;
    int comAfter; // 0: the same name
};

std::string CaseName(const ::testing::TestParamInfo<ReplugCase>& param) {
    return param.param.name;
}

class PluginReplug : public ::testing::TestWithParam<ReplugCase> {};

// The job: configure and enable; unplug (the host goes off with the link's
// reason); plug in again (the board is configured again and stays off, and
// so does the host); the user enables once more and it works.
std::string ReplugJob(const std::string& sock, const ReplugCase& c) {
    const std::string port = c.comAfter == 0 ? "COM3" : "COM" + std::to_string(c.comAfter);
    const std::string board = "board " + sock + " ";
    const std::string expectBoard = "expect-board " + sock + " ";
    const std::vector<std::string> lines = {
        "load",
        "init 0",
        "expect-result 0",
        "config-end 0",
        expectBoard + "configwindows 1 5000",
        expectBoard + "map 1",
        "enable 0",
        expectBoard + "enabled 1",
        "expect-signal 0 1120 1",
        board + "close",
        "expect-log MachEnable(0) from 'No Device Found'",
        "expect-lasterror Communication error 'No Device Found'",
        "expect-signal 0 1120 0",
        board + (c.comAfter == 0 ? "reappear" : "reappear " + std::to_string(c.comAfter)),
        expectBoard + "configwindows 2 20000",
        "expect-log pgd::SyncThread board S/N '12345' is back at " + port,
        "expect-log ProcessDeviceCommErrors SYNC config request",
        expectBoard + "map 2",
        expectBoard + "com " + port + " 0",
        expectBoard + "enabled 0 0",
        "expect-signal 0 1120 0 0",
        "enable 0",
        expectBoard + "enabled 1",
        "expect-signal 0 1120 1",
        "cleanup 0",
        "unload",
    };
    std::string job;
    for (const std::string& line : lines)
        job += line + "\n";
    return job;
}

TEST_P(PluginReplug, BoardRegainedAfterAnUnplugIsConfiguredAgainAndWaitsForTheUser) {
    std::string tree = MakeHostTree("[VEXL-Zentrel-USB]\nDebug=3\nDebugDevice=2\n");
    boardsim::BoardConfig config;
    config.comDirectory = tree + "/ComPorts";
    boardsim::BoardSim board(config);
    ASSERT_EQ(board.StartSerial(3), 0);
    const std::string sock = tree + "/board.sock";
    boardsim::ControlServer control([&board](std::string_view line, bool* quit) {
        return boardsim::HandleControlLine(board, line, quit);
    });
    ASSERT_EQ(control.Start(false, sock), 0);
    const std::string job = tree + "/replug.job";
    std::ofstream(job) << ReplugJob(sock, GetParam());

    int status = -1;
    std::string out = RunCommand("cd '" + tree + "' && '" + std::string(VEXL_STAGE_DIR) +
                                     "/hostsim' --job '" + job + "' --timeout 120 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << out;
    control.Stop();
    board.Stop();
    RemoveHostTree(tree);
}

INSTANTIATE_TEST_SUITE_P(Ports, PluginReplug,
                         ::testing::Values(ReplugCase{"SameName", 0}, ReplugCase{"NewName", 5}),
                         CaseName);

} // namespace
