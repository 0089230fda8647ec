// The probe in the board's firmware on a clock the test turns by hand:
// arming and its refusals, the touch latching the step counters of its own
// millisecond, the motors decelerating to rest, the done flag, MOVEs
// discarded until the probe is disarmed, and the latch in PLAT's reply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FirmwareClock.h"
#include "MachineRequests.h"

namespace boardtest {
namespace {

using boardsim::SwitchPoint;

class ProbeFirmwareTest : public FirmwareClockTest {
protected:
    void SetUp() override {
        FirmwareClockTest::SetUp();
        ASSERT_EQ(0, StatusOf(MapRequest(MachineMap())));
        Enable();
        // The tool touches when motor 2 (Z) is at or below -95.
        PlaceProbe(2, -95);
    }
    void PlaceProbe(int motor, int32_t at) {
        machine_.switches.probe = SwitchPoint{true, at, true};
        machine_.switches.probeMotor = motor;
    }
    // Z down 10 steps and X up 3 per millisecond for `count` milliseconds.
    void QueuePlunge(int count) {
        for (int at = 0; at < count; at += 12) {
            std::vector<Entry> packet;
            for (int k = at; k < count && k < at + 12; ++k)
                packet.push_back(Segment(1 + k, 7, {3, 0, -10, 0}));
            ASSERT_EQ(0, StatusOf(MoveRequest(packet)));
        }
    }
};

TEST_F(ProbeFirmwareTest, ArmingIsRefusedWhenItCouldNotWork) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        Bytes request;
        int32_t status;
        bool armedAfter;
    };
    const Case cases[] = {
        {"arm", [] {}, ProbRequest(1), 0, true},
        {"disarm, not armed", [] {}, ProbRequest(0), 0, false},
        {"word 2", [] {}, ProbRequest(2), 3, false},
        {"no map", [this] { machine_.signalMap.received = false; }, ProbRequest(1), 15, false},
        {"no probe pin", [this] { machine_.signalMap.roleMasks[12] = 0; }, ProbRequest(1), 15,
         false},
        {"armed already", [this] { ASSERT_EQ(0, StatusOf(ProbRequest(1))); }, ProbRequest(1), 16,
         true},
        {"touching already", [this] { machine_.positions[2] = -95; }, ProbRequest(1), 17, false},
        {"touching by its input (active low, input clear)",
         [this] {
             machine_.switches.probe = SwitchPoint{};
             machine_.signalMap.activeHigh[12] = 0;
         },
         ProbRequest(1), 17, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.positions = {};
        machine_.probe = {};
        machine_.signalMap = {};
        ASSERT_EQ(0, StatusOf(MapRequest(MachineMap())));
        PlaceProbe(2, -95);
        c.prepare();
        const Bytes ack = Send(c.request);
        ASSERT_EQ(8u, ack.size());
        EXPECT_EQ("PROB", CodeText(ack));
        EXPECT_EQ(c.status, boardtest::StatusOf(ack));
        EXPECT_EQ(c.armedAfter, machine_.probe.armed);
    }
}

// Z reaches -100 in the 10th millisecond: the latch holds {30, 0, -100, 0}.
// With 2 steps/ms per ms Z then slows 8, 6, 4, 2 (to -120) and X 1 (to 31);
// the 15th millisecond finds every motor still, and the probe done.
TEST_F(ProbeFirmwareTest, TheTouchLatchesItsMillisecondAndTheMotorsComeToRest) {
    ASSERT_EQ(0, StatusOf(CfgRequest({2000000, 2000000, 2000000, 2000000})));
    ASSERT_EQ(0, StatusOf(ProbRequest(1)));
    QueuePlunge(40);
    const Stat before = StatAt(kStart + 9);
    EXPECT_EQ(-90, before.pos[2]);
    EXPECT_FALSE(before.probeTriggered());

    const Stat touch = StatAt(kStart + 10);
    EXPECT_TRUE(touch.probeTriggered());
    EXPECT_FALSE(touch.probeDone());
    EXPECT_EQ(1024, touch.freeEntries) << "the queue is dropped";
    const Bytes plat = Send(PlatRequest());
    ASSERT_EQ(28u, plat.size());
    EXPECT_EQ("PLAT", CodeText(plat));
    EXPECT_EQ(0, boardtest::StatusOf(plat));
    EXPECT_EQ((std::array<int32_t, 4>{30, 0, -100, 0}), LatchOf(plat));

    EXPECT_EQ((std::array<int32_t, 4>{31, 0, -108, 0}), StatAt(kStart + 11).pos);
    const Stat slowing = StatAt(kStart + 14);
    EXPECT_EQ((std::array<int32_t, 4>{31, 0, -120, 0}), slowing.pos);
    EXPECT_FALSE(slowing.probeDone());
    EXPECT_FALSE(slowing.stopped());
    const Stat rest = StatAt(kStart + 15);
    EXPECT_TRUE(rest.probeDone());
    EXPECT_TRUE(rest.probeTriggered());
    EXPECT_TRUE(rest.stopped());
    EXPECT_EQ(slowing.pos, StatAt(kStart + 100).pos);
    EXPECT_EQ(0u, StatAt(kStart + 100).sysError) << "no underrun";
    EXPECT_EQ((std::array<int32_t, 4>{30, 0, -100, 0}), LatchOf(Send(PlatRequest())))
        << "the latch holds its touch";
}

TEST_F(ProbeFirmwareTest, WithoutAccelerationsTheMotorsStopAtTheTouch) {
    ASSERT_EQ(0, StatusOf(ProbRequest(1)));
    QueuePlunge(40);
    EXPECT_EQ((std::array<int32_t, 4>{30, 0, -100, 0}), StatAt(kStart + 10).pos);
    const Stat s = StatAt(kStart + 11);
    EXPECT_EQ((std::array<int32_t, 4>{30, 0, -100, 0}), s.pos);
    EXPECT_TRUE(s.probeDone());
    EXPECT_EQ((std::array<int32_t, 4>{30, 0, -100, 0}), LatchOf(Send(PlatRequest())));
}

TEST_F(ProbeFirmwareTest, MovesAreDiscardedUntilTheProbeIsDisarmed) {
    ASSERT_EQ(0, StatusOf(ProbRequest(1)));
    QueuePlunge(12);
    ASSERT_TRUE(StatAt(kStart + 12).probeDone());
    const std::vector<Entry> more = {Segment(50, 8, {0, 0, 5, 0}), Segment(51, 8, {0, 0, 5, 0})};
    EXPECT_EQ(0, StatusOf(MoveRequest(more))) << "acknowledged";
    EXPECT_EQ(0, StatusOf(MoveRequest(more)));
    EXPECT_EQ(16, StatusOf(ProbRequest(1))) << "arming again is refused while armed";
    const Stat s = StatAt(kStart + 20);
    EXPECT_EQ(1024, s.freeEntries) << "and dropped";
    EXPECT_EQ(-100, s.pos[2]);
    EXPECT_EQ(2u, machine_.motion.counters.movesDiscarded);

    ASSERT_EQ(0, StatusOf(ProbRequest(0)));
    const Stat disarmed = StatAt(kStart + 20);
    EXPECT_FALSE(disarmed.probeTriggered());
    EXPECT_FALSE(disarmed.probeDone());
    ASSERT_EQ(0, StatusOf(MoveRequest(more)));
    ASSERT_EQ(0, StatusOf(StopRequest()));
    EXPECT_EQ(-90, StatAt(kStart + 22).pos[2]) << "moving off the probe";
    EXPECT_EQ(2u, machine_.motion.counters.movesDiscarded);
}

// The control channel's input, with no probe switch placed, touches too:
// with the machine at rest the probe is done in the same millisecond.
TEST_F(ProbeFirmwareTest, AProbeInputSetWhileAtRestTouchesAndIsDoneAtOnce) {
    machine_.switches.probe = SwitchPoint{};
    machine_.positions = {1, 2, 3, 4};
    ASSERT_EQ(0, StatusOf(ProbRequest(1)));
    EXPECT_FALSE(StatAt(kStart + 50).probeTriggered());
    machine_.inputs |= kProbeBit;
    const Stat s = StatAt(kStart + 51);
    EXPECT_TRUE(s.probeTriggered());
    EXPECT_TRUE(s.probeDone());
    EXPECT_EQ((std::array<int32_t, 4>{1, 2, 3, 4}), LatchOf(Send(PlatRequest())));
}

} // namespace
} // namespace boardtest
