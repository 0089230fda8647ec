// The machine over the real links, in real time: a motor homed onto its
// switch, a probe touch latched and read with PLAT, the spindle turning and
// measured, and the control channel's words for switches, probe, homing
// travel, spindle load and the threading RPM flag. The checks wait for the
// machine to reach a state and then compare exact values, never times.
#include "BoardTransport.h"

#include <chrono>
#include <functional>
#include <thread>

#include "ControlExecutor.h"
#include "MachineRequests.h"

namespace boardtest {
namespace {

using boardsim::SwitchRole;

// Generous: each run ends in well under a second, even on a loaded machine.
constexpr auto kMachineWait = std::chrono::seconds(20);

// Runs once per transport. StartMachine starts the board on that transport, sends the machine's
// signal map and then enables it, and requires status 0 for both.
class BoardMachineTest : public TransportFixture {
protected:
    void StartMachine() {
        StartOn();
        ASSERT_EQ(0, StatusOf(Ask(MapRequest(MachineMap()))));
        ASSERT_EQ(0, StatusOf(Ask(EnableRequest(true))));
    }
    Stat AskStat() { return ParseStat(Ask(Request(proto::kSTAT))); }
    // Asks for the status until `done` holds; each status goes through
    // `each` first.
    Stat WaitFor(const std::function<bool(const Stat&)>& done,
                 const std::function<void(const Stat&)>& each = {}) {
        // Polls every 2 ms until done holds or the 20 s deadline passes. On a timeout the last
        // status is still returned, so the caller's exact-value check shows the state the machine
        // was left in.
        const auto deadline = std::chrono::steady_clock::now() + kMachineWait;
        for (;;) {
            const Stat s = AskStat();
            if (each)
                each(s);
            if (done(s) || std::chrono::steady_clock::now() > deadline)
                return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_P(BoardMachineTest, AMotorHomesOntoItsSwitchOverTheLink) {
    StartMachine();
    ASSERT_EQ(0, board_->SetSwitch(0, SwitchRole::HomeBelow, -300));
    const Homing h;
    ASSERT_EQ(0, StatusOf(Ask(HomeRequest(h))));
    EXPECT_EQ(1, AskStat().homing[0]) << "queued";
    ASSERT_EQ(0, StatusOf(Ask(HomeStart())));
    // Homing state 1 means queued and 14 means finished. Between the start and the finish, every
    // status polled must read from 3 to 14.
    const Stat s = WaitFor([](const Stat& st) { return st.homing[0] == 14; },
                           [](const Stat& st) {
                               EXPECT_GE(st.homing[0], 3);
                               EXPECT_LE(st.homing[0], 14);
                           });
    ASSERT_EQ(14, s.homing[0]);
    EXPECT_EQ(-249, s.pos[0]) << "the release edge -299 and the clear distance 50";
    EXPECT_TRUE(s.stopped());
    EXPECT_EQ(14, board_->HomingState(0));
    EXPECT_EQ(0, board_->HomingState(1));

    // The plug-in names the place; the switch stays where it is.
    ASSERT_EQ(0, StatusOf(Ask(SposRequest({-500, 0, 0, 0}, {1, 0, 0, 0}))));
    // SPOS changes only the logical position, to -500. The physical position stays at -249, where
    // homing left it.
    EXPECT_EQ(-500, board_->Positions()[0]);
    EXPECT_EQ(-249, board_->PhysicalPosition(0));
    // HomeDone returns motor 0's homing state to 0. It is the third HOME request the board counts.
    ASSERT_EQ(0, StatusOf(Ask(HomeDone(h))));
    EXPECT_EQ(0, AskStat().homing[0]);
    EXPECT_EQ(3u, board_->RequestCount(proto::kHOME)) << "queue, start and done";
}

TEST_P(BoardMachineTest, AProbeTouchIsLatchedAndReadOverTheLink) {
    StartMachine();
    ASSERT_EQ(0, StatusOf(Ask(CfgRequest({2000000, 2000000, 2000000, 2000000}))));
    // The probe sits on motor 2 and triggers at or below -95.
    ASSERT_EQ(0, board_->SetProbe(2, -95, true));
    ASSERT_EQ(0, StatusOf(Ask(ProbRequest(1))));
    std::vector<Entry> plunge;
    // Twelve segments each move motor 0 by 3 and motor 2 by -10, which would end at {36, 0, -120,
    // 0}. The latch {30, 0, -100, 0} is the point ten segments in, the first where motor 2 is
    // below -95.
    for (int k = 1; k <= 12; ++k)
        plunge.push_back(Segment(k, 9, {3, 0, -10, 0}));
    ASSERT_EQ(0, StatusOf(Ask(MoveRequest(plunge))));
    const Stat s = WaitFor([](const Stat& st) { return st.probeDone(); });
    ASSERT_TRUE(s.probeDone());
    EXPECT_TRUE(s.probeTriggered());
    EXPECT_EQ((std::array<int32_t, 4>{31, 0, -120, 0}), s.pos) << "decelerated from the touch";
    const Bytes plat = Ask(PlatRequest());
    ASSERT_EQ(28u, plat.size());
    EXPECT_EQ((std::array<int32_t, 4>{30, 0, -100, 0}), LatchOf(plat));
    EXPECT_EQ(LatchOf(plat), board_->Probe().latch);

    // Once the probe has fired, a new move is accepted with status 0 but discarded: the queue
    // shows 1024 free entries and one discarded move is counted. Disarming with PROB 0 then clears
    // both triggered and done.
    EXPECT_EQ(0, StatusOf(Ask(MoveRequest(plunge)))) << "taken and dropped";
    EXPECT_EQ(1024, AskStat().freeEntries);
    EXPECT_EQ(1u, board_->GetMotionCounters().movesDiscarded);
    ASSERT_EQ(0, StatusOf(Ask(ProbRequest(0))));
    const Stat disarmed = AskStat();
    EXPECT_FALSE(disarmed.probeTriggered());
    EXPECT_FALSE(disarmed.probeDone());
}

TEST_P(BoardMachineTest, TheSpindleTurnsAndIsMeasuredOverTheLink) {
    StartMachine();
    SpindleCfg cfg;
    cfg.accelMs = 200;
    ASSERT_EQ(0, StatusOf(Ask(SpindleCfgRequest(cfg))));
    // A quarter of the default drive's 24000 RPM.
    ASSERT_EQ(0, StatusOf(Ask(SpndRequest(256, 6000.0f))));
    // The wait compares the measured rpm with 6000 exactly, so it ends only once the reported
    // speed equals the target.
    const Stat s = WaitFor([](const Stat& st) { return st.rpm == 6000.0f; });
    EXPECT_FLOAT_EQ(6000.0f, s.rpm);
    EXPECT_EQ(256u, s.spindleValue);
    EXPECT_GT(s.encoder, 0);
    const boardsim::SpindleView v = board_->Spindle();
    EXPECT_FLOAT_EQ(6000.0f, v.targetRpm);
    EXPECT_FLOAT_EQ(6000.0f, v.actualRpm);
    EXPECT_GT(v.indexPulses, 1u);

    // EPOS sets the encoder count to -1000000. The next STAT still reads negative, so the count
    // went on from the value set and not from 0.
    ASSERT_EQ(0, StatusOf(Ask(EposRequest(-1000000))));
    EXPECT_LT(AskStat().encoder, 0) << "counting on from the count set";
    // Disabling the machine must also turn the spindle output off and zero its target.
    ASSERT_EQ(0, StatusOf(Ask(EnableRequest(false))));
    EXPECT_EQ(0u, AskStat().spindleValue) << "the disable turned the output off";
    EXPECT_FLOAT_EQ(0.0f, board_->Spindle().targetRpm);
}

// Each BoardMachineTest runs once over the serial port and once over TCP, named by TransportName.
INSTANTIATE_TEST_SUITE_P(Transports, BoardMachineTest,
                         ::testing::Values(Transport::Serial, Transport::Tcp), TransportName);

// These tests talk to the board through the fixture's serial client and also drive it directly
// through the control line handler. The signal map is sent first, in SetUp.
class BoardMachineControlTest : public BoardFixture {
protected:
    void SetUp() override {
        StartBoard();
        ASSERT_EQ(0, StatusOf(*client_.Exchange(MapRequest(MachineMap()))));
    }
    std::string Control(const std::string& line) {
        return boardsim::HandleControlLine(*board_, line, nullptr);
    }
    // Extracts one value from the status line. The space before the key and the = after it make
    // only a whole key match. For the last word, find returns npos and substr takes the rest of
    // the line. A missing key yields "(no key)", so the comparison fails with a readable value.
    std::string Word(const std::string& key) {
        const std::string words = Control("status");
        const std::string at = " " + key + "=";
        const size_t i = words.find(at);
        if (i == std::string::npos)
            return "(no " + key + ")";
        const size_t from = i + at.size();
        return words.substr(from, words.find(' ', from) - from);
    }
};

TEST_F(BoardMachineControlTest, SwitchesDriveTheirPinsAtTheMappedLevel) {
    // A home switch set below -500 is active high: its pin is clear while motor 0 stands at 0 and
    // set once the motor stands at -500.
    EXPECT_EQ("ok switch 0 home below at -500", Control("switch 0 home -500 below"));
    EXPECT_EQ(0u, board_->Inputs() & HomeBit(0));
    board_->SetPositions({-500, 0, 0, 0});
    EXPECT_EQ(HomeBit(0), board_->Inputs() & HomeBit(0)) << "active high, at the switch";
    EXPECT_EQ("-500", Word("phys0"));

    // Motor 1's home is active low: a switch owns its pin whatever the
    // control channel set.
    board_->SetInputs(HomeBit(1));
    EXPECT_EQ("ok switch 1 home above at 0", Control("switch 1 home 0 above"));
    EXPECT_EQ(0u, board_->Inputs() & HomeBit(1)) << "active: the pin low";
    board_->SetPositions({-500, -1, 0, 0});
    EXPECT_EQ(HomeBit(1), board_->Inputs() & HomeBit(1)) << "released: the pin high";

    // Limit switches at +100 and -100 on motor 2 each set only their own bit when the motor
    // reaches them.
    EXPECT_EQ("ok switch 2 limit+ at 100", Control("switch 2 limit+ 100"));
    EXPECT_EQ("ok switch 2 limit- at -100", Control("switch 2 limit- -100"));
    board_->SetPositions({-500, -1, 100, 0});
    EXPECT_EQ(LimitPlusBit(2), board_->Inputs() & (LimitPlusBit(2) | LimitMinusBit(2)));
    board_->SetPositions({-500, -1, -100, 0});
    EXPECT_EQ(LimitMinusBit(2), board_->Inputs() & (LimitPlusBit(2) | LimitMinusBit(2)));

    // Turning the switches off gives the pin back to the control channel's level, 0 here. A switch
    // on motor 4 is refused with a reply starting with "error".
    EXPECT_EQ("ok switches of 0 off", Control("switch 0 off"));
    EXPECT_EQ(0u, board_->Inputs() & HomeBit(0)) << "the pin is the control channel's again";
    EXPECT_EQ(0, Control("switch 4 home 0 below").rfind("error", 0));

    // Motor 2 stands at -100, below the -95 probe point, so the probe bit stays set until the
    // probe is turned off.
    EXPECT_EQ("ok probe 2 below -95", Control("probe 2 -95 below"));
    EXPECT_EQ(kProbeBit, board_->Inputs() & kProbeBit) << "motor 2 is at -100";
    EXPECT_EQ("ok probe off", Control("probe off"));
    EXPECT_EQ(0u, board_->Inputs() & kProbeBit);
    const Stat s = ParseStat(*client_.Exchange(Request(proto::kSTAT)));
    EXPECT_EQ(board_->Inputs(), s.inputs) << "STAT reports the same pins";

    // The home travel set on the control channel must show up both in the status words and through
    // HomeTravel.
    EXPECT_EQ("ok home travel 2000", Control("home-travel 2000"));
    EXPECT_EQ("2000", Word("hometravel"));
    EXPECT_EQ(2000u, board_->HomeTravel());
}

TEST_F(BoardMachineControlTest, SpindleLoadAndTheThreadingRpmFlag) {
    // The spindle load takes 0.5 but refuses 10.5 and -0.1 with EINVAL.
    EXPECT_EQ("ok spindle load 0.5", Control("spindle-load 0.5"));
    EXPECT_EQ("0.5", Word("spindleload"));
    ASSERT_EQ(0, StatusOf(*client_.Exchange(SpindleCfgRequest(SpindleCfg{}))));
    ASSERT_EQ(0, StatusOf(*client_.Exchange(SpndRequest(512, 12000.0f))));
    EXPECT_EQ("6000", Word("spindletarget"));
    EXPECT_EQ("512", Word("spindlevalue"));
    EXPECT_EQ("1", Word("spnd"));
    EXPECT_EQ(EINVAL, board_->SetSpindleLoad(10.5));
    EXPECT_EQ(EINVAL, board_->SetSpindleLoad(-0.1));

    // The threading flag set on the control channel appears in the next STAT and clears the same
    // way.
    EXPECT_EQ("ok thread rpm low 1", Control("thread-rpm-low 1"));
    EXPECT_EQ("1", Word("threadrpmlow"));
    EXPECT_TRUE(ParseStat(*client_.Exchange(Request(proto::kSTAT))).threadRpmLow());
    EXPECT_EQ("ok thread rpm low 0", Control("thread-rpm-low 0"));
    EXPECT_FALSE(ParseStat(*client_.Exchange(Request(proto::kSTAT))).threadRpmLow());
}

// A power loss: the board's clock and counters start again from 0 where the
// motors stand, its map, enable and queue are gone; the switches stay where
// they are on the machine.
TEST_F(BoardMachineControlTest, APowerLossRestartsTheBoardWhereTheMachineStands) {
    // The switch and positions are set and the board enabled. After 120 ms, the clock word at
    // offset 40 must read at least 100.
    ASSERT_EQ(0, board_->SetSwitch(0, SwitchRole::HomeBelow, -300));
    board_->SetPositions({1200, 700, 0, 0});
    ASSERT_EQ(0, StatusOf(*client_.Exchange(Request(proto::kENAB, 1))));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const auto before = client_.Exchange(Request(proto::kSTAT));
    ASSERT_TRUE(before.has_value());
    const uint32_t clockBefore = proto::GetU32(before->data() + 40);
    ASSERT_GE(clockBefore, 100u);
    // After the power loss, three things must hold. The clock restarts lower and the four
    // positions at 8 + 4 * m read 0. phys0 keeps 1200, while enable and map are cleared.
    EXPECT_EQ("ok power lost and back", Control("power-loss"));
    const auto after = client_.Exchange(Request(proto::kSTAT));
    ASSERT_TRUE(after.has_value());
    EXPECT_LT(proto::GetU32(after->data() + 40), clockBefore);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(0, proto::GetI32(after->data() + 8 + 4 * m)) << m;
    EXPECT_EQ("1200", Word("phys0"));
    EXPECT_EQ("0", Word("enabled"));
    EXPECT_EQ("0", Word("mapreceived"));
    EXPECT_EQ("1", Word("powerlosses"));
    EXPECT_EQ("0", Word("pos0"));
}

// Every status word is at its default except the physical positions just set. The words are
// matched as one string, so their order and single spacing are checked too.
TEST_F(BoardMachineControlTest, TheStatusWordsShowTheMachine) {
    board_->SetPositions({1, -2, 3, -4});
    const std::string words = Control("status");
    for (const char* word :
         {" home=0 prob=0 spnd=0 epos=0 home0=0 home1=0 home2=0 home3=0 phys0=1 phys1=-2 "
          "phys2=3 phys3=-4 hometravel=0 probearmed=0 probetriggered=0 probedone=0 latch0=0 "
          "latch1=0 latch2=0 latch3=0 spindlevalue=0 spindlerpm=0 spindletarget=0 "
          "spindleactual=0 spindleload=1 encoder=0 indexpulses=0 threadrpmlow=0"})
        EXPECT_NE(std::string::npos, words.find(word)) << words;
}

} // namespace
} // namespace boardtest
