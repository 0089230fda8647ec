// The streaming pass: planner samples into MOVE entries and packets, STOP at
// the end of motion, the lookahead per kind of motion, the refusals and the
// conversions that must never wrap.
#include <atomic>
#include <thread>

#include "MotionFixture.h"

namespace {

using P = std::array<double, 4>;

int32_t EntryI32(const Bytes& entry, size_t offset) { return proto::GetI32(entry.data() + offset); }

class StreamingTest : public MotionTest {};

TEST_F(StreamingTest, ThreeMovingSamplesThenIdleSendTheirSegmentsTheFinalOneAndStop) {
    Queue({Sample(kExLine, {1, 0, 0, 0}), Sample(kExLine, {2, 0, 0, 0}),
           Sample(kExLine, {3, 0, 0, 0}), Sample(kExNone, {4, 0, 0, 0})});
    motion->SendMotionData(false);
    EXPECT_EQ(MotionPackets(), (std::vector<std::string>{"MOVE:4", "STOP"}));
    const std::vector<Bytes> entries = MoveEntries();
    ASSERT_EQ(entries.size(), 4u);
    for (const Bytes& e : entries)
        EXPECT_EQ(EntryI32(e, 8), 1) << "one step per millisecond on motor 0";
    EXPECT_EQ(motion->SentPos()[0], 4);
    EXPECT_EQ(motion->LastExType(), kExNone);
    EXPECT_TRUE(disables.empty());
}

TEST_F(StreamingTest, ThirteenSegmentsAreOneFullPacketAndOneOfOne) {
    for (int i = 1; i <= 12; ++i)
        Queue({Sample(kExRapid, {double(i), 0, 0, 0})});
    Queue({Sample(kExNone, {13, 0, 0, 0})});
    motion->SendMotionData(false);
    EXPECT_EQ(MotionPackets(), (std::vector<std::string>{"MOVE:12", "MOVE:1", "STOP"}));
    EXPECT_EQ(device->MoveSegmentsQueued(), 13u);
}

// Entry layout: id at 0, line at 4, deltas at 8 + 4m, velocities at 24 + 4m.
TEST_F(StreamingTest, PositionsRoundHalfAwayFromZeroAndDeltasLandExactly) {
    Queue({Sample(kExLine, {10.5, -10.5, 0.49, -0.5}, 7, 42), Sample(kExLine, {10.5, -10.5, 0.51, -0.49}, 7, 42),
           Sample(kExNone, {10.5, -10.5, 0.51, -0.49})});
    motion->SendMotionData(false);
    const std::vector<Bytes> entries = MoveEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(EntryI32(entries[0], 0), 7);
    EXPECT_EQ(EntryI32(entries[0], 4), 42);
    EXPECT_EQ(EntryI32(entries[0], 8), 11);
    EXPECT_EQ(EntryI32(entries[0], 12), -11);
    EXPECT_EQ(EntryI32(entries[0], 16), 0);
    EXPECT_EQ(EntryI32(entries[0], 20), -1);
    EXPECT_EQ(EntryI32(entries[1], 16), 1);
    EXPECT_EQ(EntryI32(entries[1], 20), 1);
    // Velocity from the planner's own positions: 10.5 steps in 1 ms.
    EXPECT_EQ(EntryI32(entries[0], 24), 10500);
    EXPECT_EQ(EntryI32(entries[0], 28), -10500);
    EXPECT_EQ(motion->SentPos(), (vexlMotion::Positions{11, -11, 1, 0}));
}

TEST_F(StreamingTest, AStopRequestWithMoveIdZeroKeepsThePreviousMoveId) {
    Queue({Sample(kExLine, {1, 0, 0, 0}, 9), Sample(kExStopRequest, {2, 0, 0, 0}, 0),
           Sample(kExNone, {2, 0, 0, 0}, 0)});
    motion->SendMotionData(false);
    const std::vector<Bytes> entries = MoveEntries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(EntryI32(entries[1], 0), 9);
}

TEST_F(StreamingTest, PointsWantedFillTheQueueToItsLookahead) {
    // 1020 free with a lookahead of 150: 146 wanted; 148 queued: only 2, so none.
    device->SetMotionLookahead(150);
    BoardReports(1020);
    EXPECT_EQ(device->PointsWanted(), 146);
    BoardReports(1024 - 148);
    EXPECT_EQ(device->PointsWanted(), 0);
    BoardReports(1024 - 145);
    EXPECT_EQ(device->PointsWanted(), 5);
}

TEST_F(StreamingTest, EntriesSentInAPassCountAsQueuedUntilTheNextStatus) {
    // A move ends and the next begins within one pass: the second start must
    // not ask for a whole lookahead again on top of what went out.
    device->SetMotionLookahead(150);
    BoardReports(1024);
    for (int i = 1; i <= 100; ++i)
        Queue({Sample(kExLine, {double(i), 0, 0, 0})});
    Queue({Sample(kExNone, {100, 0, 0, 0})});
    for (int i = 1; i <= 400; ++i)
        Queue({Sample(kExLine, {100.0 + i, 0, 0, 0}, 2)});
    motion->SendMotionData(false);
    EXPECT_LE(device->MoveSegmentsQueued(), 250u) << "at most the lookahead once over";
    EXPECT_TRUE(disables.empty());
}

TEST_F(StreamingTest, TheLookaheadFollowsJogAndProgramMotionOnly) {
    motion->SetBufferLengths(120, 300);
    BoardReports(1024);
    Queue({Sample(kExJogContinuous, {1, 0, 0, 0}), Sample(kExJogContinuous, {2, 0, 0, 0}),
           Sample(kExLine, {3, 0, 0, 0}), Sample(kExLine, {4, 0, 0, 0}),
           Sample(kExArc, {5, 0, 0, 0}), Sample(kExArc, {6, 0, 0, 0}),
           Sample(kExNone, {6, 0, 0, 0})});
    motion->SendMotionData(false);
    EXPECT_EQ(LogCount("PGD set motion lookahead to 120 ms (120 entries)"), 1);
    EXPECT_EQ(LogCount("PGD set motion lookahead to 300 ms (300 entries)"), 1)
        << "jog to line changes it, line to arc does not";
    EXPECT_EQ(LogCount("motion type changed"), 1);
    EXPECT_EQ(device->MotionLookahead(), 300);
}

TEST_F(StreamingTest, ZeroCycleTimeIsReplacedAndLoggedOnceAWrongOneDisables) {
    McPlannerSample zero = Sample(kExLine, {1, 0, 0, 0});
    zero.cycleTime = 0.0;
    McPlannerSample zero2 = Sample(kExLine, {2, 0, 0, 0});
    zero2.cycleTime = 0.0;
    Queue({zero, zero2, Sample(kExNone, {2, 0, 0, 0})});
    motion->SendMotionData(false);
    EXPECT_TRUE(disables.empty());
    EXPECT_EQ(LogCount("Bad cycle time"), 1);
    EXPECT_EQ(MoveEntries().size(), 3u);

    McPlannerSample bad = Sample(kExLine, {3, 0, 0, 0});
    bad.cycleTime = 0.002;
    Queue({bad});
    motion->SendMotionData(false);
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_EQ(disables[0], "INTERNAL ERROR: unexpected cycle time 0.002000, aborting motion");
}

TEST_F(StreamingTest, ARefusedMoveDisablesWithTheBoardsReason) {
    refusals[{proto::kMOVE, 1}] = 6;  // Motion queue full
    for (int i = 1; i <= 20; ++i)
        Queue({Sample(kExLine, {double(i), 0, 0, 0})});
    motion->SendMotionData(false);
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_EQ(disables[0], "Motion data refused by the device, error 'Motion queue full', aborting motion");
    EXPECT_NE(tree->LastErrors().back().find("Motion queue full"), std::string::npos);
}

TEST_F(StreamingTest, ARefusedStopDisablesToo) {
    refusals[{proto::kSTOP, 1}] = 9;
    Queue({Sample(kExLine, {1, 0, 0, 0}), Sample(kExNone, {1, 0, 0, 0})});
    motion->SendMotionData(false);
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_NE(disables[0].find("Requested operation not allowed"), std::string::npos);
}

TEST_F(StreamingTest, ConversionsSaturateOrRefuseNeverWrap) {
    // A speed past 32 bits is held at the limit; a position past them stops.
    Queue({Sample(kExLine, {3000000.0, 0, 0, 0}), Sample(kExNone, {3000000.0, 0, 0, 0})});
    motion->SendMotionData(false);
    std::vector<Bytes> entries = MoveEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(EntryI32(entries[0], 24), INT32_MAX);
    EXPECT_TRUE(disables.empty());

    Queue({Sample(kExLine, {3.0e9, 0, 0, 0})});
    motion->SendMotionData(false);
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_EQ(disables[0], "Unable to queue motion data(1), aborting motion");
    EXPECT_EQ(motion->SentPos()[0], 3000000) << "nothing of the bad sample was taken";
}

TEST_F(StreamingTest, ASyncOutputMarkerGoesBeforeItsSample) {
    McPlannerSample withOutputs = Sample(kExLine, {2, 0, 0, 0});
    withOutputs.syncOutputQueue = 5;
    Queue({Sample(kExLine, {1, 0, 0, 0}), withOutputs, Sample(kExNone, {2, 0, 0, 0})});
    motion->SendMotionData(false);
    EXPECT_EQ(syncQueues, (std::vector<int32_t>{5}));
    const std::vector<Bytes> entries = MoveEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(EntryI32(entries[1], 0), -999);
    EXPECT_EQ(EntryI32(entries[1], 8), 0x200);
    EXPECT_EQ(EntryI32(entries[1], 24), 0x400);
    EXPECT_EQ(EntryI32(entries[2], 8), 1) << "the sample's segment follows its marker";
}

TEST_F(StreamingTest, ADisabledMachineSendsNothing) {
    enabled = false;
    Queue({Sample(kExLine, {1, 0, 0, 0}), Sample(kExNone, {1, 0, 0, 0})});
    motion->SendMotionData(false);
    EXPECT_TRUE(MotionPackets().empty());
}

TEST_F(StreamingTest, AfterASyncThePassWaitsForThePushedPositions) {
    BoardReports(1024, {5, 6, 7, 8});
    motion->RequestStartSync();
    motion->UpdateMotionToMach(device->GetStatus());
    EXPECT_TRUE(motion->NeedSync());
    Queue({Sample(kExLine, {1, 1, 1, 1}), Sample(kExNone, {5, 6, 7, 8})});
    motion->SendMotionData(false);
    EXPECT_FALSE(motion->NeedSync());
    EXPECT_EQ(motion->SentPos(), (vexlMotion::Positions{5, 6, 7, 8}));
    EXPECT_TRUE(MotionPackets().empty()) << "what came before the sync is not sent";
    EXPECT_TRUE(disables.empty());
    EXPECT_TRUE(Logged("Got sync'd pos from motion planner"));
}

TEST_F(StreamingTest, APlannerThatNeverReportsThePushedPositionsDisables) {
    BoardReports(1024, {5, 6, 7, 8});
    motion->RequestStartSync();
    motion->UpdateMotionToMach(device->GetStatus());
    for (int i = 0; i < 30; ++i)
        Queue({Sample(kExNone, {0, 0, 0, 0})});
    motion->SendMotionData(false);
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_EQ(disables[0], "No synchronized position from motion planner");
    EXPECT_TRUE(Logged("Too many discarded motion samples after sync"));
}

}  // namespace

namespace {

TEST_F(StreamingTest, TheSyncIsDoneWhileDisabledSoAMoveRightAfterTheEnableRuns) {
    BoardReports(1024, {5, 6, 7, 8});
    motion->RequestStartSync();
    motion->UpdateMotionToMach(device->GetStatus());
    enabled = false;
    Queue({Sample(kExNone, {5, 6, 7, 8})});
    motion->SyncWhileDisabled();
    EXPECT_FALSE(motion->NeedSync());
    enabled = true;
    Queue({Sample(kExRapid, {6, 6, 7, 8}), Sample(kExRapid, {7, 6, 7, 8}), Sample(kExNone, {7, 6, 7, 8})});
    motion->SendMotionData(false);
    EXPECT_EQ(MotionPackets(), (std::vector<std::string>{"MOVE:3", "STOP"}));
    EXPECT_EQ(motion->SentPos(), (vexlMotion::Positions{7, 6, 7, 8}));
    EXPECT_TRUE(disables.empty());
}

}  // namespace

namespace {

// Free counts the board cannot mean (past the queue's 1024 entries, a
// corrupt word) are no room for more than the lookahead.
struct FreeCase {
    int32_t free;
    int wanted;
};

TEST_F(StreamingTest, AFreeCountPastTheQueueOrCorruptIsClamped) {
    device->SetMotionLookahead(150);
    for (const FreeCase& c : {FreeCase{1024, 150}, FreeCase{1025, 150}, FreeCase{5000, 150},
                              FreeCase{INT32_MAX, 150}, FreeCase{0, 0}}) {
        BoardReports(c.free);
        EXPECT_EQ(device->PointsWanted(), c.wanted) << "free " << c.free;
    }
    // A program on a board that claims 5000 free: one lookahead of 250 goes
    // out, not every sample the planner has.
    BoardReports(5000);
    for (int i = 1; i <= 400; ++i)
        Queue({Sample(kExLine, {double(i), 0, 0, 0})});
    motion->SendMotionData(false);
    motion->SendMotionData(false);
    EXPECT_EQ(device->MoveSegmentsQueued(), 250u);
    EXPECT_TRUE(disables.empty());
}

TEST_F(StreamingTest, ARefusedConversionOfOneMotorTakesNothingOfTheSample) {
    Queue({Sample(kExLine, {1, 1, 1, 0}), Sample(kExNone, {1, 1, 1, 0})});
    motion->SendMotionData(false);
    ASSERT_EQ(motion->SentPos(), (vexlMotion::Positions{1, 1, 1, 0}));
    const size_t before = MoveEntries().size();
    // Motor 2's position is past 32 bits: motors 0 and 1 before it stay too.
    Queue({Sample(kExLine, {2, 2, 3.0e9, 0}, 2)});
    motion->SendMotionData(false);
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_EQ(motion->SentPos(), (vexlMotion::Positions{1, 1, 1, 0}));
    EXPECT_EQ(motion->StopRequestCounts(), (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(MoveEntries().size(), before);
    // Enabled again, the next move starts where the board is.
    enabled = true;
    motion->SendMotionData(true);
    Queue({Sample(kExLine, {3, 3, 3, 0}, 3), Sample(kExNone, {3, 3, 3, 0})});
    motion->SendMotionData(false);
    const std::vector<Bytes> entries = MoveEntries();
    ASSERT_EQ(entries.size(), before + 2);
    EXPECT_EQ(EntryI32(entries[before], 8), 2);
    EXPECT_EQ(EntryI32(entries[before], 12), 2);
    EXPECT_EQ(EntryI32(entries[before], 16), 2);
    EXPECT_EQ(motion->SentPos(), (vexlMotion::Positions{3, 3, 3, 0}));
}

TEST_F(StreamingTest, TheStopGoesOutEvenWhenTheLastMoveOfThePassFails) {
    refusals[{proto::kMOVE, 1}] = 6; // Motion queue full
    Queue({Sample(kExLine, {1, 0, 0, 0}), Sample(kExLine, {2, 0, 0, 0}),
           Sample(kExNone, {2, 0, 0, 0})});
    motion->SendMotionData(false);
    EXPECT_EQ(MotionPackets(), (std::vector<std::string>{"MOVE:3", "STOP"}));
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_NE(disables[0].find("Motion queue full"), std::string::npos);
}

// The tick's own search for pushed positions while disabled: a few tries of
// a bounded number of samples, one line, no disable and no text for the user.
TEST_F(StreamingTest, TheSearchWhileDisabledIsQuietAndBounded) {
    const size_t errors = tree->LastErrors().size();
    BoardReports(1024, {5, 6, 7, 8});
    enabled = false;
    motion->RequestStartSync();
    onTick = false; // the push itself asks no planner off the tick
    motion->UpdateMotionToMach(device->GetStatus());
    EXPECT_EQ(plannerCalls, 0);
    onTick = true;
    for (int tick = 0; tick < 20; ++tick)
        motion->SyncWhileDisabled();
    EXPECT_TRUE(motion->NeedSync());
    EXPECT_LE(plannerCalls, 3 * 21);
    EXPECT_EQ(LogCount("no sync'd pos from motion planner after 3 tries"), 1);
    EXPECT_TRUE(disables.empty());
    EXPECT_EQ(LogCount("Too many discarded motion samples after sync"), 3) << "DEBUG, once a try";
    EXPECT_EQ(tree->LastErrors().size(), errors);

    // A planner error while disabled: no disable, no text.
    BoardReports(1024, {5, 6, 7, 8});
    motion->RequestStartSync();
    motion->UpdateMotionToMach(device->GetStatus());
    plannerError = kMcNotNow;
    for (int tick = 0; tick < 5; ++tick)
        motion->SyncWhileDisabled();
    EXPECT_TRUE(disables.empty());
    EXPECT_EQ(tree->LastErrors().size(), errors);

    // The planner comes round: taken on the next tick after a new push, and
    // a move after the enable runs from there.
    plannerError = 0;
    motion->RequestStartSync();
    motion->UpdateMotionToMach(device->GetStatus());
    Queue({Sample(kExNone, {5, 6, 7, 8})});
    motion->SyncWhileDisabled();
    EXPECT_FALSE(motion->NeedSync());
    enabled = true;
    motion->SendMotionData(true);
    Queue({Sample(kExRapid, {6, 6, 7, 8}), Sample(kExNone, {6, 6, 7, 8})});
    motion->SendMotionData(false);
    EXPECT_EQ(motion->SentPos(), (vexlMotion::Positions{6, 6, 7, 8}));
    EXPECT_TRUE(disables.empty());
}

} // namespace

namespace {

// MSG_STOP_EXECUTION clears the synchronous-outputs mask on a host thread
// while the tick adds the outputs of a planner queue: an add under way may
// land after the clear, but outputs added before it never come back.
class SyncOutputsConcurrency : public MotionTest {};

TEST_F(SyncOutputsConcurrency, AClearIsNeverUndoneByAnAddUnderWay) {
    std::atomic<uint32_t> started{0}; // i + 1 once add i may have begun
    std::atomic<bool> stop{false};
    std::thread adder([&] {
        for (uint32_t i = 0; !stop; ++i) {
            started = i + 1;
            device->AddSyncOutputsMask(1u << (i % 32));
        }
    });
    int checked = 0, stale = 0;
    for (int n = 0; n < 20000; ++n) {
        const uint32_t first = started;
        device->SetSyncOutputsMask(0);
        const uint32_t mask = device->SyncOutputsMask();
        const uint32_t end = started;
        const uint32_t from = first > 0 ? first - 1 : 0;
        if (end - from >= 31)
            continue; // too many adds in between to tell one bit from another
        uint32_t allowed = 0;
        for (uint32_t i = from; i < end; ++i)
            allowed |= 1u << (i % 32);
        ++checked;
        stale += (mask & ~allowed) != 0;
    }
    stop = true;
    adder.join();
    EXPECT_GT(checked, 0);
    EXPECT_EQ(stale, 0);
}

} // namespace
