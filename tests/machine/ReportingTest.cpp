// Positions back to the host: still motors, the device clock's wrap, the
// stop synchronisation and its give-up, zeroing a motor, SPOS on the wire.
#include "MotionFixture.h"

namespace {

// A STAT reply of the current size with the fields these tests move:
// positions at 8 + 4m, free entries at 28, device time at 40, flags at 48.
Bytes StatReply(std::array<int32_t, 4> pos, uint32_t timeMs, uint16_t flags = 0) {
    Bytes r(88, 0);
    proto::PutU32(r.data(), proto::kSTAT);
    for (int m = 0; m < 4; ++m)
        proto::PutI32(r.data() + 8 + 4 * m, pos[size_t(m)]);
    proto::PutI32(r.data() + 28, 1024);
    proto::PutU32(r.data() + 40, timeMs);
    proto::PutU16(r.data() + 48, flags);
    return r;
}

class ReportingTest : public MotionTest {
protected:
    // The next polls are answered with these replies, in order.
    void NextStats(std::vector<Bytes> replies) {
        stats = std::move(replies);
        transport->SetAnswerFirst([this](const Bytes& request) -> std::optional<Bytes> {
            if (proto::GetU32(request.data()) == proto::kSTAT && !stats.empty()) {
                Bytes r = stats.front();
                stats.erase(stats.begin());
                return r;
            }
            return BoardAnswer(request);
        });
    }
    std::vector<Bytes> stats;
};

TEST_F(ReportingTest, TheDeviceClockWrapsIntoTheRightInterval) {
    // 4294967290 -> 10 is 16 ms: 16 steps in that time is 1000 steps/s.
    NextStats({StatReply({0, 0, 0, 0}, 4294967290u), StatReply({16, -32, 0, 0}, 10)});
    ASSERT_TRUE(device->pgdUpdate());
    ASSERT_TRUE(device->pgdUpdate());
    EXPECT_DOUBLE_EQ(device->GetMotorVelocity(0), 1000.0);
    EXPECT_DOUBLE_EQ(device->GetMotorVelocity(1), -2000.0);
    EXPECT_DOUBLE_EQ(device->GetMotorVelocity(4), 0.0);
    EXPECT_EQ(device->GetMotorPosition(4), 0);
}

TEST_F(ReportingTest, PendingStopRequestsAreAnsweredOnceTheMotorRestsAtItsTarget) {
    McPlannerSample a = Sample(kExLine, {1, 0, 5, 0});
    a.stopRequest[2] = 1;
    McPlannerSample b = Sample(kExLine, {2, 0, 5, 0});
    b.stopRequest[2] = 1;
    Queue({a, b, Sample(kExNone, {2, 0, 5, 0})});
    motion->SendMotionData(false);
    EXPECT_EQ(motion->StopRequestCounts()[2], 2);
    // Motor 2 not there yet, then there but arriving: nothing answered.
    NextStats({StatReply({0, 0, 4, 0}, 100), StatReply({1, 0, 5, 0}, 101),
               StatReply({2, 0, 5, 0}, 102), StatReply({2, 0, 5, 0}, 103)});
    ASSERT_TRUE(device->pgdUpdate());
    motion->UpdateMotionToMach(device->GetStatus());
    EXPECT_EQ(motion->StopRequestCounts()[2], 2);
    ASSERT_TRUE(device->pgdUpdate());
    motion->UpdateMotionToMach(device->GetStatus());
    EXPECT_EQ(motion->StopRequestCounts()[2], 2) << "at its target, but still moving";
    ASSERT_TRUE(device->pgdUpdate());
    motion->UpdateMotionToMach(device->GetStatus());
    // Motor 2 at its target (5) with zero velocity: both answered at once.
    EXPECT_EQ(motion->StopRequestCounts()[2], 0);
    EXPECT_EQ(LogCount("Reporting stopped motor 2 to Mach"), 2);
    EXPECT_EQ(LogCount("Reporting stopped motor 0"), 0);
}

TEST_F(ReportingTest, ADisableSyncsOnceTheBoardStopsSettingItsCounters) {
    motion->RequestStopSync();
    NextStats({StatReply({100, -200, 300, 0}, 50), StatReply({120, -210, 300, 0}, 65, 1u << 13)});
    ASSERT_TRUE(device->pgdUpdate());
    motion->StopSyncStep(device->GetStatus().DeviceStopped());
    EXPECT_TRUE(motion->StopSyncPending()) << "still moving";
    ASSERT_TRUE(device->pgdUpdate());
    motion->StopSyncStep(device->GetStatus().DeviceStopped());
    EXPECT_FALSE(motion->StopSyncPending());
    EXPECT_EQ(motion->SyncPos(), (vexlMotion::Positions{120, -210, 300, 0}));
    EXPECT_TRUE(motion->NeedSync());
    // One SPOS per motor: the motor's position at 4 + 4m, its flag at 20 + m.
    const std::vector<Bytes> spos = SentWithCode(proto::kSPOS);
    ASSERT_EQ(spos.size(), 4u);
    EXPECT_EQ(spos[1].size(), 24u);
    EXPECT_EQ(proto::GetI32(spos[1].data() + 8), -210);
    EXPECT_EQ(spos[1][21], 1);
    EXPECT_EQ(spos[1][20] + spos[1][22] + spos[1][23], 0);
}

TEST_F(ReportingTest, ABoardThatNeverStopsIsGivenUpAfter1500ms) {
    motion->RequestStopSync();
    clock.Advance(1500);
    motion->StopSyncStep(false);
    EXPECT_TRUE(motion->StopSyncPending()) << "exactly 1500 ms still waits";
    EXPECT_EQ(Boxes().find("unable to synchronize"), std::string::npos);
    clock.Advance(1);
    motion->StopSyncStep(false);
    EXPECT_FALSE(motion->StopSyncPending());
    EXPECT_NE(Boxes().find("You must perform a homing operation"), std::string::npos);
    EXPECT_TRUE(SentWithCode(proto::kSPOS).empty());
}

TEST_F(ReportingTest, ZeroingAMotorSetsTheBoardAndPushesThePositions) {
    NextStats({StatReply({10, 20, 30, 40}, 5)});
    ASSERT_TRUE(device->pgdUpdate());
    EXPECT_EQ(motion->SetMotorZero(2), 0);
    EXPECT_EQ(motion->SyncPos(), (vexlMotion::Positions{10, 20, 0, 40}));
    EXPECT_TRUE(motion->NeedSync());
    EXPECT_EQ(device->GetMotorPosition(2), 0) << "readers see the new position at once";
    const std::vector<Bytes> spos = SentWithCode(proto::kSPOS);
    ASSERT_EQ(spos.size(), 1u);
    EXPECT_EQ(proto::GetI32(spos[0].data() + 12), 0);
    EXPECT_EQ(spos[0][22], 1);
    EXPECT_TRUE(Logged("SetMotorZero Syncing to position [10,20,0,40]"));
}

TEST_F(ReportingTest, ARefusedPositionIsReportedAsAnInvalidParameter) {
    refusals[{proto::kSPOS, 1}] = 3;
    EXPECT_EQ(device->SetMotorPos(1, 5), 1);
    refusals[{proto::kSPOS, 2}] = 12;
    EXPECT_EQ(device->SetMotorPos(1, 5), 7);
    EXPECT_EQ(device->SetMotorPos(4, 5), 2);
}

}  // namespace

namespace {

double HostPos(int motor) {
    double counts = -1;
    EXPECT_EQ(HostTree::Get().Core().api.mcMotorGetPos(0, motor, &counts), 0);
    return counts;
}

// A zeroing the board refuses or fails: the host gets the board's count, is
// told it failed, and the board's next status is given to the host again.
struct ZeroFault {
    const char* name;
    int32_t ack; // the board's answer to the SPOS
    int status;  // SetMotorZero's device status
};

TEST_F(ReportingTest, AZeroingTheBoardDoesNotTakeLeavesHostAndBoardEqual) {
    for (const ZeroFault& f : {ZeroFault{"refused", 3, 1}, ZeroFault{"failed", 12, 7}}) {
        SCOPED_TRACE(f.name);
        NextStats({StatReply({10, 20, 30, 40}, 5), StatReply({10, 20, 30, 40}, 20)});
        ASSERT_TRUE(device->pgdUpdate());
        refusals.clear();
        seen.clear();
        refusals[{proto::kSPOS, 1}] = f.ack;
        const size_t errors = tree->LastErrors().size();
        EXPECT_EQ(motion->SetMotorZero(2), f.status);
        EXPECT_EQ(motion->SyncPos(), (vexlMotion::Positions{10, 20, 30, 40}));
        EXPECT_EQ(device->GetMotorPosition(2), 30);
        EXPECT_EQ(HostPos(2), 30.0) << "the host keeps the board's count";
        ASSERT_GT(tree->LastErrors().size(), errors);
        EXPECT_NE(tree->LastErrors().back().find("Motor 2 could not be zeroed"), std::string::npos);
        // The next status is pushed again (a lost answer may hide a zero the
        // board took), and the planner comes round to it.
        ASSERT_TRUE(device->pgdUpdate());
        Queue({Sample(kExNone, {10, 20, 30, 40})});
        motion->UpdateMotionToMach(device->GetStatus());
        EXPECT_FALSE(motion->NeedSync());
        EXPECT_EQ(HostPos(2), 30.0);
        SetUp();
    }
}

TEST_F(ReportingTest, AZeroingBetweenThePollAndTheReportIsNotUndone) {
    NextStats({StatReply({100, 7, 0, 0}, 50), StatReply({100, 7, 0, 0}, 65)});
    ASSERT_TRUE(device->pgdUpdate());
    ASSERT_TRUE(device->pgdUpdate());
    const StatusSnapshot polled = device->GetStatus();
    ASSERT_EQ(motion->SetMotorZero(0), 0);
    // The tick reports from the status it polled before the zeroing.
    motion->UpdateMotionToMach(polled);
    EXPECT_EQ(HostPos(0), 0.0) << "the old position is not pushed back";
    EXPECT_EQ(HostPos(1), 7.0);
    EXPECT_DOUBLE_EQ(device->GetMotorVelocity(0), 0.0) << "no speed from the jump";
    // The next poll: the board reports its new count, still at rest.
    NextStats({StatReply({0, 7, 0, 0}, 80)});
    ASSERT_TRUE(device->pgdUpdate());
    EXPECT_DOUBLE_EQ(device->GetMotorVelocity(0), 0.0);
    motion->UpdateMotionToMach(device->GetStatus());
    EXPECT_EQ(HostPos(0), 0.0);
}

TEST_F(ReportingTest, TheStopSyncGiveUpCountsFromTheLinksReturn) {
    motion->RequestStopSync();
    // Three seconds without a status from the board: no box meanwhile.
    for (int tick = 0; tick < 200; ++tick) {
        clock.Advance(15);
        motion->StopSyncLinkDown();
    }
    clock.Advance(15);
    motion->StopSyncStep(false);
    EXPECT_TRUE(motion->StopSyncPending());
    EXPECT_EQ(Boxes().find("unable to synchronize"), std::string::npos);
    // Back: the board stops within the wait and the positions are taken.
    NextStats({StatReply({3, 4, 5, 6}, 100, 1u << 13)});
    ASSERT_TRUE(device->pgdUpdate());
    motion->StopSyncStep(device->GetStatus().DeviceStopped());
    EXPECT_FALSE(motion->StopSyncPending());
    EXPECT_EQ(motion->SyncPos(), (vexlMotion::Positions{3, 4, 5, 6}));
    EXPECT_EQ(HostPos(3), 6.0);
    EXPECT_EQ(Boxes().find("unable to synchronize"), std::string::npos);
    // A board that stays in motion after the return is given up 1500 ms later.
    motion->RequestStopSync();
    clock.Advance(1000);
    motion->StopSyncLinkDown();
    clock.Advance(1500);
    motion->StopSyncStep(false);
    EXPECT_TRUE(motion->StopSyncPending());
    clock.Advance(1);
    motion->StopSyncStep(false);
    EXPECT_NE(Boxes().find("You must perform a homing operation"), std::string::npos);
}

TEST_F(ReportingTest, OnlyTheMotionDeviceSynchronisesAfterAStop) {
    NextStats({StatReply({1, 2, 3, 4}, 100, 1u << 13)});
    ASSERT_TRUE(device->pgdUpdate());
    const double before = HostPos(0);
    plannerOurs = false;
    motion->RequestStopSync();
    motion->StopSyncStep(true);
    EXPECT_FALSE(motion->StopSyncPending());
    EXPECT_TRUE(SentWithCode(proto::kSPOS).empty());
    EXPECT_EQ(HostPos(0), before) << "the other controller's positions stay";
    EXPECT_EQ(plannerCalls, 0);
}

} // namespace
