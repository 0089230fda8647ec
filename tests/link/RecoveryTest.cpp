// Link recovery against the board stand-in: the states the polling cycle
// sees across a failure, stale ECHO replies, repeated failures.
#include <chrono>
#include <thread>
#include <vector>

#include "LinkFixture.h"
#include "Protocol.h"

namespace {

using namespace std::chrono_literals;
using boardsim::FaultKind;
using boardsim::FaultSpec;

// Polls the link state like the 15 ms tick until it is OK again, and returns
// the states seen, each run of equal states once.
std::vector<int> StatesUntilRecovered(DidazIraDevice& device, std::chrono::seconds limit) {
    std::vector<int> states;
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int state = device.GetCommsStatus();
        if (states.empty() || states.back() != state)
            states.push_back(state);
        if (state == CommsOK && states.size() > 1)
            break;
        std::this_thread::sleep_for(15ms);
    }
    return states;
}

TEST_F(LinkTest, DroppedReplyIsRecoveredAndTheTickSeesEachState) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    // The first synchronisation is reported once, then the link is OK.
    EXPECT_EQ(device.GetCommsStatus(), CommsSyncd);
    ASSERT_EQ(device.GetCommsStatus(), CommsOK);

    FaultSpec drop;
    drop.kind = FaultKind::Drop;
    drop.count = 1;
    ASSERT_EQ(board.InjectFault(drop), 0);
    device.pgdUpdate();  // the OUTP ACK never comes
    EXPECT_TRUE(Logged("ReceivePacket: pkt 'OUTP' no response packet"));

    // The recovery may finish between two ticks; "in error" is seen only
    // while it runs.
    std::vector<int> states = StatesUntilRecovered(device, 20s);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), CommsLostSync);
    EXPECT_EQ(states[states.size() - 2], CommsSyncd);
    EXPECT_EQ(states.back(), CommsOK);
    for (size_t i = 1; i + 2 < states.size(); ++i)
        EXPECT_EQ(states[i], CommsError);
    EXPECT_FALSE(device.IsCommError());
    EXPECT_TRUE(device.pgdUpdate());
    EXPECT_TRUE(Logged("pgd::SyncThread RESYNC success (sync supported)"));
}

TEST_F(LinkTest, SilentBoardIsInErrorUntilItAnswersAgain) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    ASSERT_EQ(device.GetCommsStatus(), CommsSyncd);
    board.SetSilent(true);
    EXPECT_FALSE(device.pgdUpdate());
    std::thread wake([&] {
        std::this_thread::sleep_for(1500ms);
        board.SetSilent(false);
    });
    std::vector<int> states = StatesUntilRecovered(device, 30s);
    wake.join();
    EXPECT_EQ(states, (std::vector<int>{CommsLostSync, CommsError, CommsSyncd, CommsOK}));
    EXPECT_TRUE(device.pgdUpdate());
}

TEST_F(LinkTest, CommandsAreRefusedWhileInCommErrorAndASecondFailureIsIgnored) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    board.SetSilent(true);
    EXPECT_FALSE(device.pgdUpdate());
    ASSERT_TRUE(device.IsCommError());
    size_t before = tree->LogMark();
    device.ProcessCommError();
    EXPECT_GE(tree->FindLog("pgd::ProcessCommError deverr", before), 0);
    EXPECT_GE(tree->FindLog(" [IGNORED]", before), 0);
    EXPECT_EQ(device.SetMachineEnable(true, 0), 19);
    EXPECT_FALSE(device.pgdUpdate());
    EXPECT_TRUE(Logged("pgdUpdate while comms error"));
    board.SetSilent(false);
    std::vector<int> states = StatesUntilRecovered(device, 20s);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), CommsOK);
}

TEST_F(LinkTest, StaleEchoReplyIsReadOffAndTheMatchingOneSucceeds) {
    boardsim::BoardSim& board = AddBoard(4);
    FaultSpec stale;
    stale.kind = FaultKind::StaleEcho;
    stale.count = 1;
    ASSERT_EQ(board.InjectFault(stale), 0);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    EXPECT_EQ(device.SyncStatus(), 0);
    EXPECT_TRUE(Logged("read more"));
    EXPECT_TRUE(Logged("PGD::SyncComms SUCCESS (loopcnt 1)"));
}

// Waits, with a deadline, until done() holds; its last answer.
template <typename Done> bool WaitUntil(Done done, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(15ms);
    return done();
}

TEST_F(LinkTest, ClosedPortIsReportedAsNoDeviceAndTheLinkStaysDownWhileTheBoardIsAway) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    ASSERT_EQ(device.GetCommsStatus(), CommsSyncd);
    ASSERT_EQ(board.ClosePort(), 0);
    EXPECT_FALSE(device.pgdUpdate());
    EXPECT_TRUE(device.IsCommError());
    // A port closed under the link fails at the OS level, not by silence:
    // that is "No Device Found", never "Lost Sync".
    EXPECT_EQ(device.GetCommsStatus(), CommsNoDevice);
    EXPECT_EQ(device.GetCommsStatus(), CommsError);
    // The recovery looks for the board, finds no port and keeps the link down.
    EXPECT_TRUE(WaitUntil(
        [&] { return Logged("pgd::SyncThread board S/N '12345' not found, retrying"); }, 20s));
    EXPECT_EQ(device.GetCommsStatus(), CommsError);
    EXPECT_FALSE(device.pgdUpdate());
}

// A board unplugged while enabled and plugged in again, under its old COM
// name or under another one (a re-enumerated board): the recovery opens the
// port afresh, finds the board by its serial number, reports "Sync'd to
// Device" once and leaves the board disabled.
struct ReplugCase {
    const char* name;
    int comAfter;
};

std::string CaseName(const ::testing::TestParamInfo<ReplugCase>& param) {
    return param.param.name;
}

class BoardRegained : public LinkTest, public ::testing::WithParamInterface<ReplugCase> {};

TEST_P(BoardRegained, RecoveryReopensThePortAndTheBoardComesBackDisabled) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    ASSERT_EQ(device.GetCommsStatus(), CommsSyncd);
    ASSERT_EQ(device.GetCommsStatus(), CommsOK);
    ASSERT_EQ(device.SetMachineEnable(true, DidazIraDevice::EnabNoCmd), 0);
    ASSERT_TRUE(board.Enabled());

    ASSERT_EQ(board.ClosePort(), 0);
    EXPECT_FALSE(device.pgdUpdate());
    EXPECT_EQ(device.GetCommsStatus(), CommsNoDevice);
    // Away for at least one look: an absent board is searched for again.
    ASSERT_TRUE(WaitUntil([&] { return Logged("board S/N '12345' not found, retrying"); }, 20s));
    ASSERT_EQ(board.Reappear(GetParam().comAfter), 0);

    std::vector<int> states = StatesUntilRecovered(device, 30s);
    EXPECT_EQ(states, (std::vector<int>{CommsError, CommsSyncd, CommsOK}));
    const std::string port = "COM" + std::to_string(board.ComNumber());
    EXPECT_EQ(device.Address(), port);
    EXPECT_TRUE(Logged("pgd::SyncThread board S/N '12345' is back at " + port));
    EXPECT_EQ(Logged("pgd::SyncThread board S/N '12345' moved from COM4 to " + port),
              port != "COM4");
    EXPECT_FALSE(device.MachineEnabled());
    EXPECT_FALSE(board.Enabled()) << "the regained board waits for the user's enable";
    EXPECT_TRUE(device.pgdUpdate());
    EXPECT_EQ(device.GetSerialNumber(), "12345");
    EXPECT_EQ(device.SetMachineEnable(true, DidazIraDevice::EnabNoCmd), 0);
    EXPECT_TRUE(board.Enabled());
}

INSTANTIATE_TEST_SUITE_P(Replug, BoardRegained,
                         ::testing::Values(ReplugCase{"SameName", 0}, ReplugCase{"NewName", 6}),
                         CaseName);

// Another board that takes the old COM name is not adopted: the link waits
// for the board with its serial number, wherever that comes back.
TEST_F(LinkTest, RecoveryIgnoresAnotherBoardOnTheOldPortAndWaitsForItsOwn) {
    boardsim::BoardConfig mine;
    mine.serialNumber = "A-100";
    boardsim::BoardSim& board = AddBoard(4, mine);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    ASSERT_EQ(device.GetCommsStatus(), CommsSyncd);
    ASSERT_EQ(board.ClosePort(), 0);
    EXPECT_FALSE(device.pgdUpdate());

    boardsim::BoardConfig other;
    other.serialNumber = "B-200";
    AddBoard(4, other);
    // A search that probed the stranger, and still did not find its board.
    int probed = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (probed = LogIndex("Found device type 3 (VEXL-168) s/n 'B-200' at COM4")) >= 0;
        },
        20s));
    ASSERT_TRUE(WaitUntil(
        [&] { return tree->FindLog("board S/N 'A-100' not found, retrying", size_t(probed)) >= 0; },
        20s));
    EXPECT_TRUE(device.IsCommError());
    EXPECT_EQ(device.GetSerialNumber(), "A-100") << "the stranger's identity was adopted";

    ASSERT_EQ(board.Reappear(7), 0);
    std::vector<int> states = StatesUntilRecovered(device, 30s);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), CommsOK);
    EXPECT_EQ(device.Address(), "COM7");
    EXPECT_EQ(device.GetSerialNumber(), "A-100");
}

// At a fixed address the recovery opens that port again and searches
// nowhere: another board answering there is reported once and not taken, and
// the link comes back when its own board does.
TEST_F(LinkTest, AtAFixedAddressAnotherBoardIsReportedAndTheOwnOneTakenBack) {
    boardsim::BoardConfig mine;
    mine.serialNumber = "A-100";
    boardsim::BoardSim& board = AddBoard(4, mine);
    DidazIraDevice device;
    device.SetFixedAddress(true);
    ASSERT_EQ(device.connect("com4"), 0);
    ASSERT_EQ(device.GetCommsStatus(), CommsSyncd);
    ASSERT_EQ(board.ClosePort(), 0);
    EXPECT_FALSE(device.pgdUpdate());

    boardsim::BoardConfig other;
    other.serialNumber = "B-200";
    boardsim::BoardSim& stranger = AddBoard(4, other);
    std::string notice;
    auto noticeCame = [&] {
        if (notice.empty())
            notice = device.TakeLinkNotice();
        return !notice.empty();
    };
    ASSERT_TRUE(WaitUntil(noticeCame, 20s));
    EXPECT_EQ(notice, "Device S/N 'B-200' at com4 is not the device S/N 'A-100', not used");
    EXPECT_TRUE(device.IsCommError());
    EXPECT_EQ(device.GetSerialNumber(), "A-100") << "the stranger's identity was adopted";
    // Asked again and again, the stranger is reported only once.
    const uint64_t asked = stranger.RequestCount(proto::kINFO);
    ASSERT_TRUE(WaitUntil([&] { return stranger.RequestCount(proto::kINFO) > asked; }, 20s));
    EXPECT_EQ(device.TakeLinkNotice(), "");

    ASSERT_EQ(stranger.ClosePort(), 0);
    ASSERT_EQ(board.Reappear(), 0);
    std::vector<int> states = StatesUntilRecovered(device, 30s);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), CommsOK);
    EXPECT_EQ(device.GetSerialNumber(), "A-100");
    EXPECT_FALSE(Logged("not found, retrying")) << "a fixed address is not searched for";
    EXPECT_FALSE(Logged("Found device type")) << "no port was probed";
}

// Asked to stop while it searches, the recovery ends at once.
TEST_F(LinkTest, DisconnectEndsARecoveryThatIsStillSearching) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    ASSERT_EQ(board.ClosePort(), 0);
    EXPECT_FALSE(device.pgdUpdate());
    ASSERT_TRUE(WaitUntil([&] { return Logged("not found, retrying"); }, 20s));
    const auto start = std::chrono::steady_clock::now();
    device.Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_FALSE(device.IsConnected());
}

}  // namespace
