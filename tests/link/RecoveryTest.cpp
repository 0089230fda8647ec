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

TEST_F(LinkTest, ClosedPortIsReportedAndTheLinkStaysInError) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    ASSERT_EQ(device.GetCommsStatus(), CommsSyncd);
    ASSERT_EQ(board.ClosePort(), 0);
    EXPECT_FALSE(device.pgdUpdate());
    EXPECT_TRUE(device.IsCommError());
    int first = device.GetCommsStatus();
    EXPECT_TRUE(first == CommsNoDevice || first == CommsLostSync) << first;
    EXPECT_EQ(device.GetCommsStatus(), CommsError);
    // The transport is not reopened by the recovery; the link stays down.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(device.GetCommsStatus(), CommsError);
}

}  // namespace
