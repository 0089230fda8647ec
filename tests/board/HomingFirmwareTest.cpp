// Homing in the board's firmware on a clock the test turns by hand: the
// HOME request read at its literal offsets, each phase to the millisecond,
// the exact end on the release edge plus the clear distance whatever the
// speeds, a gantry pair squared on its own switches, every refusal, the
// faults that fail a motor, and the release that ends it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "FirmwareClock.h"
#include "HomingExecutor.h"
#include "MachineRequests.h"

namespace boardtest {
namespace {

using boardsim::SwitchPoint;

// Motor 0's home switch, active at or below -5000: seeking towards minus
// from 0 it releases at -4999 on the way back, so the default clear
// distance of 50 ends the homing at -4949.
constexpr int32_t kSwitch = -5000;
constexpr int32_t kHomed = -4949;

class HomingFirmwareTest : public FirmwareClockTest {
protected:
    void SetUp() override {
        FirmwareClockTest::SetUp();
        FreshMachine();
    }
    // A new machine at the present board time: enabled, the machine map,
    // motor 0's switch placed (motor 1's active-low home input released).
    void FreshMachine() {
        machine_ = boardsim::MachineState{};
        machine_.motion.record = &record_;
        machine_.motion.clockMs = now_;
        machine_.motion.clockStarted = true;
        machine_.inputs = HomeBit(1);
        ASSERT_EQ(0, StatusOf(MapRequest(MachineMap())));
        Enable();
        PlaceHome(0, kSwitch, true);
    }
    void PlaceHome(int motor, int32_t at, bool below) {
        machine_.switches.motors[size_t(motor)].home = SwitchPoint{true, at, below};
    }
    // Queues and starts the motors now; the homing runs from the next millisecond.
    void Home(const std::vector<Homing>& motors) {
        for (const Homing& h : motors)
            ASSERT_EQ(0, StatusOf(HomeRequest(h))) << "motor " << h.motor;
        ASSERT_EQ(0, StatusOf(HomeStart()));
    }
    uint8_t StateAt(uint32_t t, int motor) { return StatAt(t).homing[size_t(motor)]; }
};

// 20 steps/ms reached in 100 ms at 0.2 steps/ms per ms (11 steps in the
// first 10 ms, 1010 in the first 100); the switch at the 300th ms, 990
// steps to stand at -6000 at the 400th; the back-off reaches 5 steps/ms
// in 25 ms (65 steps), the switch releases at -4999 in the 613th ms, and
// the clear move stands at -4949 in the 623rd.
TEST_F(HomingFirmwareTest, AMotorEndsOnTheReleaseEdgePlusTheClearDistance) {
    Home({Homing{}});
    EXPECT_EQ(3, StatAt(kStart).homing[0]) << "started";
    EXPECT_EQ(0, StatAt(kStart).pos[0]) << "not yet moved";
    struct Expect {
        uint32_t ms;
        int32_t pos;
        uint8_t state;
    };
    const Expect timeline[] = {
        {10, -11, 3},    {100, -1010, 4}, {299, -4990, 4},  {300, -5010, 5},
        {399, -6000, 5}, {400, -6000, 6}, {425, -5935, 6},  {612, -5000, 6},
        {613, -4995, 7}, {622, -4950, 7}, {623, -4949, 14}, {5000, -4949, 14},
    };
    for (const Expect& e : timeline) {
        SCOPED_TRACE("ms " + std::to_string(e.ms));
        const Stat s = StatAt(kStart + e.ms);
        EXPECT_EQ(e.pos, s.pos[0]);
        EXPECT_EQ(e.state, s.homing[0]);
        EXPECT_EQ(e.state != 14, !s.stopped()) << "the device is not stopped while homing";
        EXPECT_EQ((std::array<int32_t, 3>{0, 0, 0}),
                  (std::array<int32_t, 3>{s.pos[1], s.pos[2], s.pos[3]}));
    }
}

TEST_F(HomingFirmwareTest, TheEndDoesNotDependOnTheSpeeds) {
    struct Case {
        int32_t velocity, acceleration, backOffVelocity, backOffAcceleration;
    };
    const Case cases[] = {
        {20000, 200000, 5000, 200000}, {1000, 1000, 250, 1000},    {60000, 7000000, 15000, 33},
        {999999, 1, 1, 1000000},       {33333, 77777, 8333, 5555}, {7, 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.velocity) + " " + std::to_string(c.acceleration) + " " +
                     std::to_string(c.backOffVelocity) + " " +
                     std::to_string(c.backOffAcceleration));
        machine_.positions = {-4000, 0, 0, 0};
        const uint32_t t0 = now_;
        Homing h;
        h.velocity = c.velocity;
        h.acceleration = c.acceleration;
        h.backOffVelocity = c.backOffVelocity;
        h.backOffAcceleration = c.backOffAcceleration;
        Home({h});
        // Long enough for the slowest: a step a second over 1000 steps back.
        uint32_t t = t0;
        while (StateAt(t, 0) != 14 && t < t0 + 3000000)
            t += 1000;
        EXPECT_EQ(14, StateAt(t, 0));
        EXPECT_EQ(kHomed, StatAt(t).pos[0]);
        ASSERT_EQ(0, StatusAt(t, HomeDone(h)));
    }
}

TEST_F(HomingFirmwareTest, TheDirectionAndClearDistanceAreTakenFromTheirOffsets) {
    struct Case {
        const char* name;
        bool below; // the switch's active side
        int32_t at;
        int32_t direction; // at offset 8
        int32_t clear;     // at offsets 44 and 48
        int32_t end;
    };
    const Case cases[] = {
        {"towards minus", true, -300, 0, 50, -249},
        {"towards plus", false, 300, 1, 50, 249},
        {"towards plus, no clear move", false, 300, 1, 0, 299},
        {"towards minus, a long clear move", true, -300, 0, 1000, 701},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.positions = {0, 0, 0, 0};
        machine_.switches.offsets = {};
        PlaceHome(0, c.at, c.below);
        Homing h;
        h.direction = c.direction;
        h.clearDistance = c.clear;
        ASSERT_EQ(0, StatusOf(HomeRequest(h)));
        ASSERT_EQ(0, StatusOf(HomeStart()));
        const Stat s = StatAt(now_ + 2000);
        EXPECT_EQ(14, s.homing[0]);
        EXPECT_EQ(c.end, s.pos[0]);
        ASSERT_EQ(0, StatusOf(HomeDone(h)));
    }
}

// A racked gantry: motor 1's switch (active low) sits 200 steps further.
TEST_F(HomingFirmwareTest, AGantryPairEndsEachOnItsOwnSwitch) {
    PlaceHome(1, kSwitch - 200, true);
    Homing second;
    second.motor = 1;
    Home({Homing{}, second});
    const Stat running = StatAt(kStart + 305);
    EXPECT_EQ(5, running.homing[0]) << "passing its switch";
    EXPECT_EQ(4, running.homing[1]) << "still seeking";
    const Stat s = StatAt(kStart + 2000);
    EXPECT_EQ(14, s.homing[0]);
    EXPECT_EQ(14, s.homing[1]);
    EXPECT_EQ(kHomed, s.pos[0]);
    EXPECT_EQ(kHomed - 200, s.pos[1]);
    EXPECT_TRUE(s.stopped());
}

// A drive fault on one side of a pair: that motor stops where it is with
// state 21, the other homes on.
TEST_F(HomingFirmwareTest, OneMotorOfAPairFailsOnRequestAndTheOtherGoesOn) {
    PlaceHome(1, kSwitch - 200, true);
    Homing second;
    second.motor = 1;
    Home({Homing{}, second});
    const Stat before = StatAt(kStart + 100);
    ASSERT_TRUE(boardsim::FailOneHoming(machine_, 1));
    const Stat failed = StatAt(kStart + 101);
    EXPECT_EQ(21, failed.homing[1]);
    EXPECT_EQ(4, failed.homing[0]);
    const Stat s = StatAt(kStart + 2000);
    EXPECT_EQ(before.pos[1], s.pos[1]) << "stopped at once";
    EXPECT_EQ(14, s.homing[0]);
    EXPECT_EQ(kHomed, s.pos[0]);
    EXPECT_FALSE(boardsim::FailOneHoming(machine_, 1)) << "no longer homing";
    EXPECT_FALSE(boardsim::FailOneHoming(machine_, 2)) << "never homed";
}

TEST_F(HomingFirmwareTest, QueueRequestsAreRefusedWithTheirReasonAndQueueNothing) {
    auto with = [](auto change) {
        Homing h;
        change(h);
        return HomeRequest(h);
    };
    struct Case {
        const char* name;
        Bytes request;
        int32_t status;
        std::function<void()> prepare; // the machine before the request
    };
    auto none = [] {};
    const Case cases[] = {
        {"motor 4", with([](Homing& h) { h.motor = 4; }), 3, none},
        {"motor -2", with([](Homing& h) { h.motor = -2; }), 3, none},
        {"velocity 0", with([](Homing& h) { h.velocity = 0; }), 3, none},
        {"acceleration 0", with([](Homing& h) { h.acceleration = 0; }), 3, none},
        {"negative velocity", with([](Homing& h) { h.velocity = -20000; }), 3, none},
        {"velocity beyond the step rate", with([](Homing& h) { h.velocity = 1000001; }), 3, none},
        {"direction 2", with([](Homing& h) { h.direction = 2; }), 3, none},
        {"back-off velocity 0", with([](Homing& h) { h.backOffVelocity = 0; }), 3, none},
        {"back-off acceleration 0", with([](Homing& h) { h.backOffAcceleration = 0; }), 3, none},
        {"negative clear distance", with([](Homing& h) { h.clearDistance = -1; }), 3, none},
        {"motor 3 has no home pin", with([](Homing& h) { h.motor = 3; }), 4, none},
        {"no map", HomeRequest(Homing{}), 4, [this] { machine_.signalMap.received = false; }},
        {"on its home switch", HomeRequest(Homing{}), 5,
         [this] { machine_.positions[0] = kSwitch; }},
        {"home input active (active low, input clear)", with([](Homing& h) { h.motor = 1; }), 5,
         [this] { machine_.inputs = 0; }},
        {"already queued", HomeRequest(Homing{}), 8,
         [this] { ASSERT_EQ(0, StatusOf(HomeRequest(Homing{}))); }},
        {"not enabled", HomeRequest(Homing{}), 9,
         [this] { ASSERT_EQ(0, StatusOf(EnableRequest(false))); }},
        {"motion queued", HomeRequest(Homing{}), 9,
         [this] {
             ASSERT_EQ(0, StatusOf(MoveRequest({Segment(1, 1, {0, 0, 1, 0})})));
         }},
        {"e-stop", HomeRequest(Homing{}), 20, [this] { PressEStop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        c.prepare();
        const Stat before = StatAt(now_);
        EXPECT_EQ(c.status, StatusOf(c.request));
        const Stat after = StatAt(now_ + 100);
        EXPECT_EQ(before.homing, after.homing) << "nothing queued";
        now_ += 1000;
    }
}

TEST_F(HomingFirmwareTest, StartRefusesWithNothingQueuedOrTheMachineNotReady) {
    EXPECT_EQ(9, StatusOf(HomeStart())) << "nothing queued";
    ASSERT_EQ(0, StatusOf(HomeRequest(Homing{})));
    ASSERT_EQ(0, StatusOf(EnableRequest(false)));
    EXPECT_EQ(15, StatAt(now_).homing[0]) << "the disable failed the queued motor";
    EXPECT_EQ(9, StatusOf(HomeStart()));
    Enable();
    EXPECT_EQ(3, StatusOf(HomeRequest(Homing{}))) << "a failed motor is released first";
    ASSERT_EQ(0, StatusOf(HomeDone(Homing{})));
    ASSERT_EQ(0, StatusOf(HomeRequest(Homing{}))) << "then it may be queued again";
    ASSERT_EQ(0, StatusOf(MoveRequest({Segment(1, 1, {0, 1, 0, 0})})));
    EXPECT_EQ(9, StatusOf(HomeStart())) << "the motion queue owns the motors";
    EXPECT_EQ(1, StatAt(now_).homing[0]);
    EXPECT_EQ(0, StatusAt(now_ + 1, StopRequest()));
    EXPECT_EQ(19, StatAt(now_).homing[0]) << "STOP fails a queued motor too";
}

// Disable and e-stop stop a homing motor at once; STOP ramps it down with
// its homing acceleration (20 steps/ms to 0 in 100 ms: 990 steps).
TEST_F(HomingFirmwareTest, DisableEStopAndStopFailAHomingMotor) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        uint8_t code;
        int32_t stands; // where the motor ends
    };
    const Case cases[] = {
        {"disable", [this] { ASSERT_EQ(0, StatusOf(EnableRequest(false))); }, 15, -2010},
        {"e-stop", [this] { PressEStop(); }, 16, -2010},
        {"STOP", [this] { ASSERT_EQ(0, StatusOf(StopRequest())); }, 19, -3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        const uint32_t t0 = now_;
        Home({Homing{}});
        EXPECT_EQ(-2010, StatAt(t0 + 150).pos[0]);
        c.fault();
        if (c.code == 19) {
            EXPECT_EQ(13, StateAt(t0 + 200, 0)) << "ramping down";
            EXPECT_FALSE(StatAt(t0 + 200).stopped());
        }
        const Stat s = StatAt(t0 + 400);
        EXPECT_EQ(c.code, s.homing[0]);
        EXPECT_EQ(c.stands, s.pos[0]);
        EXPECT_TRUE(s.stopped());
        EXPECT_EQ(c.stands, StatAt(t0 + 1000).pos[0]);
        EXPECT_EQ(c.code, StateAt(t0 + 1000, 0)) << "the code stays until motor done";
    }
}

// The seek reaches the -- limit at -3000 and stops there; a maximum travel
// of 2000 steps ends the seek at -2000 and the motor ramps down (990 steps
// past it, as STOP); a home input that never releases ends the back-off.
TEST_F(HomingFirmwareTest, ALimitOrTheMaximumTravelFailsTheMotor) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        uint8_t code;
        int32_t stands;
    };
    const Case cases[] = {
        {"the -- limit",
         [this] {
             machine_.switches.motors[0].limitMinus = SwitchPoint{true, -3000, true};
         },
         17, -3000},
        {"no switch within the travel", [this] { machine_.homing.maxTravel = 2000; }, 18, -3000},
        {"a switch that never releases",
         [this] {
             machine_.switches.motors[0].home = SwitchPoint{};
             machine_.homing.maxTravel = 500;
         },
         20, 0},
        {"the limit shares the home switch's pin: not a limit while homing",
         [this] {
             machine_.signalMap.roleMasks[1] = HomeBit(0);
             machine_.signalMap.activeHigh[1] = HomeBit(0);
         },
         14, kHomed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        const uint32_t t0 = now_;
        c.prepare();
        Home({Homing{}});
        if (c.code == 20) {
            // The home input comes on during the seek and stays on.
            StatAt(t0 + 50);
            machine_.inputs |= HomeBit(0);
        }
        const Stat s = StatAt(t0 + 3000);
        EXPECT_EQ(c.code, s.homing[0]);
        if (c.code != 20) {
            EXPECT_EQ(c.stands, s.pos[0]);
        }
        EXPECT_TRUE(s.stopped());
    }
}

TEST_F(HomingFirmwareTest, MotorDoneReleasesAFinishedMotorOnly) {
    const Homing h;
    Home({h});
    EXPECT_EQ(9, StatusAt(kStart + 100, HomeDone(h))) << "still moving";
    EXPECT_EQ(4, StateAt(kStart + 100, 0));
    EXPECT_EQ(14, StateAt(kStart + 1000, 0));
    EXPECT_EQ(3, StatusOf(HomeRequest(h))) << "ended, not yet released";
    ASSERT_EQ(0, StatusOf(HomeDone(h)));
    EXPECT_EQ(0, StateAt(kStart + 1001, 0));

    // Queued and released again before the start: nothing is left to start.
    ASSERT_EQ(0, StatusOf(HomeRequest(h)));
    EXPECT_EQ(1, StateAt(now_, 0));
    ASSERT_EQ(0, StatusOf(HomeDone(h)));
    EXPECT_EQ(0, StateAt(now_, 0));
    EXPECT_EQ(9, StatusOf(HomeStart()));
}

TEST_F(HomingFirmwareTest, MotionIsRefusedWhileAMotorHomes) {
    Home({Homing{}});
    EXPECT_EQ(9, StatusAt(kStart + 10, MoveRequest({Segment(1, 1, {0, 1, 0, 0})})));
    EXPECT_EQ(1024, StatAt(kStart + 10).freeEntries);
    ASSERT_EQ(14, StateAt(kStart + 1000, 0));
    EXPECT_EQ(0, StatusOf(MoveRequest({Segment(1, 1, {0, 1, 0, 0})})))
        << "a finished motor no longer holds the machine";
}

// SPOS renames the counter (the plug-in sets the home position); the
// switch stays where it is on the machine, so homing again ends in the
// same physical place with the counter that far from the new name.
TEST_F(HomingFirmwareTest, SetPositionRenamesTheCounterNotThePlace) {
    const Homing h;
    Home({h});
    ASSERT_EQ(kHomed, StatAt(kStart + 1000).pos[0]);
    ASSERT_EQ(0, StatusOf(HomeDone(h)));
    ASSERT_EQ(0, StatusOf(SposRequest({-500, 0, 0, 0}, {1, 0, 0, 0})));
    EXPECT_EQ(-500, StatAt(now_).pos[0]);
    ASSERT_EQ(0, StatusOf(MoveRequest({Segment(1, 1, {100, 0, 0, 0})})));
    ASSERT_EQ(0, StatusOf(StopRequest()));
    ASSERT_EQ(-400, StatAt(now_ + 5).pos[0]);

    ASSERT_EQ(0, StatusOf(HomeRequest(h)));
    ASSERT_EQ(0, StatusOf(HomeStart()));
    const Stat s = StatAt(now_ + 2000);
    EXPECT_EQ(14, s.homing[0]);
    EXPECT_EQ(-500, s.pos[0]) << "the same physical place, " << kHomed;
}

TEST_F(HomingFirmwareTest, TheRecordNotesEachStateChange) {
    TempDir dir;
    const std::string path = dir.Path() + "/home.txt";
    ASSERT_EQ(0, record_.Open(path, now_));
    const Homing h;
    Home({h});
    StatAt(now_ + 1000);
    ASSERT_EQ(0, StatusOf(HomeDone(h)));
    ASSERT_EQ(0, StatusOf(HomeDone(h))) << "releasing an idle motor notes nothing";
    record_.Close();
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected = "ms\tmoveId\tline\td0\td1\td2\td3\tp0\tp1\tp2\tp3\n";
    for (int state : {1, 3, 4, 5, 6, 7, 14, 0})
        expected += "# home m=0 state " + std::to_string(state) + "\n";
    EXPECT_EQ(expected, text);
}

} // namespace
} // namespace boardtest
