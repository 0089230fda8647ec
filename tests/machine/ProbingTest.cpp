// Probing against a scripted board: arming and its refusals, PROB on the
// wire, the touch reported once from the latch (never made up when the latch
// cannot be read), the probe's end synchronising the planner, and the cycle
// closed by MSG_PROBE_DONE or by a disable.
#include "MotionFixture.h"
#include "vexlProbing.h"

namespace {

// The fixture adds probing on top of the motion fixture. It maps the probe role to input 0x100 and
// creates the probing object enabled, with probe number 0.
class ProbingTest : public MotionTest {
protected:
    void SetUp() override {
        MotionTest::SetUp();
        // Without this mapping a start is refused with -18, as the no-probe-input case shows.
        ASSERT_TRUE(device->IOSignalMap_SetRole(proto::map::kRoleProbe, 0x100, true));
        probing = std::make_unique<vexlProbing>(0, *device, static_cast<MotionHost&>(*this),
                                                *motion, true);
        probing->SetProbeNumber(0);
    }
    void TearDown() override {
        // The probing object holds the device and motion objects, which the base tear-down
        // destroys, so it must be freed first.
        probing.reset();
        MotionTest::TearDown();
    }
    // One poll with the board's probe flags, latch and positions, then the
    // probing step of the tick.
    void Poll(uint16_t flags, std::array<int32_t, 4> latch = {},
              std::array<int32_t, 4> positions = {}) {
        boardsim::MachineState m;
        m.statusFlags = flags;
        m.latch = latch;
        m.positions = positions;
        m.enabled = true;
        m.motion.freeOverride = 1024;
        transport->SetMachine(m);
        // The poll must come before Tick, because Tick reads the status that this poll just
        // refreshed.
        ASSERT_TRUE(device->pgdUpdate());
        probing->Tick(device->GetStatus());
    }
    std::vector<uint32_t> ProbWords() {
        std::vector<uint32_t> words;
        for (const Bytes& p : SentWithCode(proto::kPROB))
            words.push_back(proto::GetU32(p.data() + 4));
        return words;
    }
    std::unique_ptr<vexlProbing> probing;
};

TEST_F(ProbingTest, ArmingSendsProbOneAndDoneSendsProbZero) {
    ASSERT_EQ(probing->ProbeStart(), 0);
    EXPECT_TRUE(probing->Active());
    const std::vector<Bytes> sent = SentWithCode(proto::kPROB);
    ASSERT_EQ(sent.size(), 1u);
    // The packet is the code, then 1 with its low byte first, then four zero bytes.
    const Bytes expected = {'P', 'R', 'O', 'B', 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(sent[0], expected);
    EXPECT_EQ(probing->ProbeStop(), 0);
    EXPECT_EQ(ProbWords(), (std::vector<uint32_t>{1, 0}));
    EXPECT_FALSE(probing->Active());
    EXPECT_EQ(probing->ProbeNumber(), -1);
    // Nothing armed: nothing sent.
    EXPECT_EQ(probing->ProbeStop(), 0);
    // Stopping with nothing armed sends no packet, so the count stays at 2.
    EXPECT_EQ(ProbWords().size(), 2u);
}

struct StartCase {
    const char* name;
    int32_t probeNumber;
    bool probeMapped;
    int32_t boardRefusal;  // PROB's packet status, 0 accepts
    int32_t result;
    bool probSent;
    const char* text;
};

// Each case rebuilds the fixture, so its counters start again. Probe number -1, probe number 1,
// and a probe with no mapped input are refused before any packet is sent. The board's refusal
// codes 17 and 16 give -25, while 15 and any other code such as 9 give -18, each with its own
// text. Every refusal disables the machine once and leaves nothing armed.
TEST_F(ProbingTest, RefusedStartsDisableWithTheDevicesReason) {
    const std::vector<StartCase> cases = {
        {"no probe number", -1, true, 0, -2, false, "INTERNAL ERROR: PROBE number not received"},
        {"probe number 1", 1, true, 0, -2, false, "Could not start PROBE, error 'Invalid parameter'"},
        {"no probe input", 0, false, 0, -18, false,
         "Could not start PROBE, error 'No PROBE input defined'"},
        {"board: probe input active", 0, true, 17, -25, true,
         "Could not start PROBE, error 'PROBE input already active'"},
        {"board: already probing", 0, true, 16, -25, true,
         "Could not start PROBE, error 'PROBE already in progress'"},
        {"board: no probe input", 0, true, 15, -18, true,
         "Could not start PROBE, error 'No PROBE input defined'"},
        {"board: other refusal", 0, true, 9, -18, true,
         "Could not start PROBE, error 'Communication error'"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        disables.clear();
        probing->SetProbeNumber(c.probeNumber);
        if (!c.probeMapped)
            device->IOSignalMap_SetRole(proto::map::kRoleProbe, 0, true);
        if (c.boardRefusal != 0)
            refusals[{proto::kPROB, 1}] = c.boardRefusal;
        EXPECT_EQ(probing->ProbeStart(), c.result);
        EXPECT_EQ(SentWithCode(proto::kPROB).size(), c.probSent ? 1u : 0u);
        EXPECT_FALSE(probing->Active());
        EXPECT_EQ(disables.size(), 1u);
        EXPECT_TRUE(Logged(c.text));
    }
}

TEST_F(ProbingTest, ASecondStartWhileArmedIsRefusedWithoutAPacket) {
    ASSERT_EQ(probing->ProbeStart(), 0);
    // The second start gets -25 and sends no packet, so only one PROB word is on the wire.
    EXPECT_EQ(probing->ProbeStart(), -25);
    EXPECT_EQ(ProbWords(), (std::vector<uint32_t>{1}));
}

TEST_F(ProbingTest, ThePluginDisabledRefusesQuietly) {
    vexlProbing disabled(0, *device, static_cast<MotionHost&>(*this), *motion, false);
    disabled.SetProbeNumber(0);
    // When the plug-in is disabled the start returns -18 with no packet and no disable, unlike the
    // unmapped-input case, which disables.
    EXPECT_EQ(disabled.ProbeStart(), -18);
    EXPECT_TRUE(SentWithCode(proto::kPROB).empty());
    EXPECT_TRUE(disables.empty());
}

TEST_F(ProbingTest, TheTouchIsReportedOnceFromTheLatchAndStopRequestsAreDropped) {
    ASSERT_EQ(probing->ProbeStart(), 0);
    Poll(0);
    EXPECT_FALSE(probing->TouchReported());
    const std::array<int32_t, 4> latch{1200, -340, 5, 0};
    // Flag 1 marks the touch. The position reported comes from the latch (1200), not from the
    // current position (1210), and it takes one PLAT read.
    Poll(1, latch, {1210, -345, 5, 0});
    EXPECT_TRUE(probing->TouchReported());
    EXPECT_EQ(LogCount("Reporting probe touch at [1200,-340,5,0]"), 1);
    EXPECT_EQ(SentWithCode(proto::kPLAT).size(), 1u);
    // The trigger stays set: no second report, no second latch read.
    Poll(1, latch, {1215, -346, 5, 0});
    EXPECT_EQ(LogCount("Reporting probe touch at"), 1);
    EXPECT_EQ(SentWithCode(proto::kPLAT).size(), 1u);
    // No stop request is counted for any axis.
    EXPECT_EQ(motion->StopRequestCounts(), (std::array<int32_t, 4>{}));
}

TEST_F(ProbingTest, ALatchThatCannotBeReadAbortsTheProbeInsteadOfReportingATouch) {
    ASSERT_EQ(probing->ProbeStart(), 0);
    for (int n = 1; n <= 3; ++n)
        refusals[{proto::kPLAT, n}] = 12;
    Poll(1, {77, 77, 77, 77});
    Poll(1, {77, 77, 77, 77});
    EXPECT_TRUE(disables.empty()) << "retried on the next polls first";
    Poll(1, {77, 77, 77, 77});
    EXPECT_EQ(SentWithCode(proto::kPLAT).size(), 3u);
    EXPECT_EQ(LogCount("Reporting probe touch"), 0);
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_EQ(disables[0], "probe latch read failed");
    EXPECT_TRUE(Logged("Probe touch position could not be read from the device, probe aborted"));
    EXPECT_FALSE(probing->Active());
}

TEST_F(ProbingTest, ALatchReadThatFailsOnceIsReadOnTheNextPoll) {
    ASSERT_EQ(probing->ProbeStart(), 0);
    // Only the first read is refused, so the second poll reads the latch and reports the touch
    // with no disable.
    refusals[{proto::kPLAT, 1}] = 12;
    Poll(1, {10, 20, 30, 40});
    EXPECT_FALSE(probing->TouchReported());
    Poll(1, {10, 20, 30, 40});
    EXPECT_TRUE(Logged("Reporting probe touch at [10,20,30,40]"));
    EXPECT_TRUE(disables.empty());
}

TEST_F(ProbingTest, TheProbesEndPushesTheBoardsPositionsAndAsksForASync) {
    ASSERT_EQ(probing->ProbeStart(), 0);
    Poll(1, {100, 200, 300, 0}, {100, 200, 300, 0});
    // Flag 3 marks the end. The position synced to is the board's current one (104, 208), not the
    // latch, and motion is left needing a sync.
    Poll(3, {100, 200, 300, 0}, {104, 208, 300, 0});
    EXPECT_TRUE(Logged("Got PROBE COMPLETE"));
    EXPECT_TRUE(Logged("CheckProbeComplete Syncing to position [104,208,300,0]"));
    EXPECT_EQ(motion->SyncPos(), (vexlMotion::Positions{104, 208, 300, 0}));
    EXPECT_TRUE(motion->NeedSync());
}

// The done flag stays up until the host closes the cycle: the planner is
// cleared and the positions pushed once, and the next cycle reports anew.
TEST_F(ProbingTest, TheProbesEndIsReportedOncePerCycle) {
    // Five polls with the end flag still up log the end once per cycle. ProbeStop clears the
    // report, so the second cycle brings the counts to 2.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        probing->SetProbeNumber(0);
        ASSERT_EQ(probing->ProbeStart(), 0);
        Poll(1, {100, 200, 300, 0}, {100, 200, 300, 0});
        for (int tick = 0; tick < 5; ++tick)
            Poll(3, {100, 200, 300, 0}, {104, 208, 300, 0});
        EXPECT_TRUE(probing->CompleteReported());
        EXPECT_EQ(LogCount("Got PROBE COMPLETE"), cycle + 1);
        EXPECT_EQ(LogCount("CheckProbeComplete Syncing to position [104,208,300,0]"), cycle + 1);
        EXPECT_EQ(probing->ProbeStop(), 0);
        EXPECT_FALSE(probing->CompleteReported());
    }
}

TEST_F(ProbingTest, ADisableEndsTheCycleSoStreamingIsNotLeftPaused) {
    ASSERT_EQ(probing->ProbeStart(), 0);
    Poll(1, {1, 2, 3, 4});
    ASSERT_TRUE(probing->Active() && probing->TouchReported());
    // A disable disarms the probe with PROB 0 and clears its state. The host's later stop then
    // returns 0 without sending another packet.
    probing->EndOnDisable();
    EXPECT_FALSE(probing->Active());
    EXPECT_FALSE(probing->TouchReported());
    EXPECT_EQ(probing->ProbeNumber(), -1);
    EXPECT_EQ(ProbWords(), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(probing->ProbeStop(), 0) << "MSG_PROBE_DONE after the disable";
    EXPECT_EQ(ProbWords().size(), 2u);
}

}  // namespace
