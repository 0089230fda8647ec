// What the plug-in keeps of the board's safety state when things go wrong:
// a configuration the link could not carry stays pending, a signal map the
// board refuses refuses the enable, a configuration update while enabled
// disables the host first, and a disable during a link fault holds on our
// side and reaches the board when the link is back.
#include "PluginIoFixture.h"

namespace {

using SafetyState = PluginIo;

TEST_F(SafetyState, AConfigurationDueWhileTheLinkIsDownRunsOnceItIsBack) {
    Start();
    board->SetSilent(true);
    ASSERT_EQ(entry.msg(0, MSG_CONFIG_END, 0, 0), 0);
    // The start-up delay passes and the link fails meanwhile.
    EXPECT_TRUE(WaitFor([&] { return Count("kept pending") >= 1; }, 5000)) << LogSince(mark);
    EXPECT_FALSE(board->SignalMap().received);
    board->SetSilent(false);
    EXPECT_TRUE(WaitFor([&] { return board->SignalMap().received; }, 8000)) << LogSince(mark);
}

TEST_F(SafetyState, ASignalMapTheBoardRefusesRefusesTheEnable) {
    MapInProfile(164, "EStop");
    Start();
    board->SetMapRefusal(3);  // "Invalid param"
    Configure();
    EXPECT_TRUE(WaitFor([&] { return Count("PGD::IOSignalMap_Update() failed") == 1; }));
    EXPECT_EQ(LastErrors("VEXL: Device refused its signal map ('Invalid param'), Mach cannot be "
                         "enabled"),
              1);
    EXPECT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return Count("MachEnable(0) from 'MSG_ENABLE(1) with cfg error'") == 1; }));
    EXPECT_FALSE(board->Enabled());

    // Taken on the next configuration: the enable goes through.
    board->SetMapRefusal(0);
    Configure();
    EXPECT_EQ(core->api.mcCntlEnable(0, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return board->Enabled(); }));
}

TEST_F(SafetyState, AConfigurationUpdateWhileEnabledDisablesTheHostFirst) {
    Start();
    Configure();
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return board->Enabled(); }));
    Configure();
    EXPECT_TRUE(WaitFor([&] { return Count("MachEnable(0) from 'configuration update while enabled'") == 1; }));
    EXPECT_EQ(LastErrors("VEXL: Device configuration updated, Mach disabled"), 1);
    EXPECT_FALSE(board->Enabled());
}

TEST_F(SafetyState, ADisableDuringALinkFaultHoldsAndReachesTheBoardLater) {
    Start();
    Configure();
    ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return board->Enabled(); }));
    board->SetSilent(true);
    ASSERT_TRUE(WaitFor([&] { return Count("MachEnable(0) from 'Lost Sync'") >= 1; }, 5000))
        << LogSince(mark);
    ASSERT_EQ(entry.msg(0, MSG_ENABLE, 0, 0), 0);
    EXPECT_EQ(Count("Could not disable"), 0) << "the host's disable always holds";
    board->SetSilent(false);
    EXPECT_TRUE(WaitFor([&] { return !board->Enabled(); }, 8000)) << LogSince(mark);
}

}  // namespace
