// The firmware update's use of the link against a board on a real
// pseudo-terminal: connecting again over a live link, and the download.
#include <chrono>
#include <thread>

#include "LinkFixture.h"
#include "Protocol.h"

namespace {

TEST_F(LinkTest, ConnectAgainOverALiveLinkEndsTheFirstRecoveryThread) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    // A second connect on the same object (as a download's reconnect does
    // when the link never went down) must not start a second recovery thread
    // over the running one.
    ASSERT_EQ(device.connect("COM4"), 0);
    EXPECT_TRUE(Logged("pgd::connect terminating resync thread"));
    ASSERT_TRUE(device.pgdUpdate());

    // The one recovery thread left still brings the link back.
    board.SetInputs(0x0003);
    device.ProcessCommError();
    for (int i = 0; i < 300 && (device.IsCommError() || device.SyncStatus() != 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(device.IsCommError());
    ASSERT_TRUE(device.pgdUpdate());
    EXPECT_EQ(device.GetStatus().inputs, 0x0003u);
    device.Disconnect();
    EXPECT_FALSE(device.IsConnected());
}

}  // namespace
