// The simulated spindle in the board's firmware on a clock the test turns
// by hand: SPND's checks, the ramp with the CFG's times, the index pulse on
// its pin once a turn, encoder counts per line and type, the measured RPM
// per source, EPOS, and the threading RPM check.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FirmwareClock.h"
#include "MachineRequests.h"
#include "SpindleSimulation.h"

namespace boardtest {
namespace {

class SpindleFirmwareTest : public FirmwareClockTest {
protected:
    void SetUp() override {
        FirmwareClockTest::SetUp();
        ASSERT_EQ(0, StatusOf(MapRequest(MachineMap())));
    }
    // A drive of 6 RPM for each 1/1024 of PWM duty, so that the speeds
    // below are whole duties.
    static constexpr double kDriveFullRpm = 6144.0;
    static uint32_t Duty(double rpm) { return uint32_t(rpm / 6.0); }
    // A new machine at the present board time with this configuration.
    void FreshMachine(const SpindleCfg& cfg) {
        machine_ = boardsim::MachineState{};
        machine_.motion.clockMs = now_;
        machine_.motion.clockStarted = true;
        boardsim::SetSpindleDrive(machine_, kDriveFullRpm, 1000.0);
        ASSERT_EQ(0, StatusOf(MapRequest(MachineMap())));
        ASSERT_EQ(0, StatusOf(SpindleCfgRequest(cfg)));
    }
    double ActualRpmAt(uint32_t t) {
        StatAt(t);
        return double(machine_.spindle.speed) / 1000.0;
    }
};

TEST_F(SpindleFirmwareTest, SpndIsCheckedAgainstTheConfiguredOutput) {
    SpindleCfg pwm;
    SpindleCfg pulse;
    pulse.pulseOutput = true;
    SpindleCfg noPin;
    noPin.pin = 0;
    struct Case {
        const char* name;
        const SpindleCfg* cfg; // null: no CFG at all
        uint32_t value;
        float rpm;
        int32_t status;
    };
    const Case cases[] = {
        {"full PWM duty", &pwm, 1024, 24000.0f, 0},
        {"PWM duty beyond 1024", &pwm, 1025, 24000.0f, 3},
        {"a pulse frequency beyond 1024", &pulse, 400000, 24000.0f, 0},
        {"no pin, a value", &noPin, 1, 100.0f, 13},
        {"no pin, 0", &noPin, 0, 0.0f, 0},
        {"no CFG, a value", nullptr, 512, 100.0f, 13},
        {"no CFG, 0", nullptr, 0, 0.0f, 0},
        {"RPM not a number", &pwm, 512, std::nanf(""), 3},
        {"RPM infinite", &pwm, 512, INFINITY, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine(c.cfg != nullptr ? *c.cfg : pwm);
        if (c.cfg == nullptr)
            machine_.motion.cfgReceived = false;
        machine_.spindleValue = 77; // as a test may have set it
        const Bytes ack = Send(SpndRequest(c.value, c.rpm));
        ASSERT_EQ(8u, ack.size());
        EXPECT_EQ("SPND", CodeText(ack));
        EXPECT_EQ(c.status, boardtest::StatusOf(ack));
        EXPECT_EQ(c.status == 0 ? c.value : 77u, StatAt(now_ + 1).spindleValue);
    }
}

// 0 to 6000 RPM in 2000 ms, 6000 to 0 in 1000 ms; part of a change takes
// its part of the time; 0 ms is at once.
TEST_F(SpindleFirmwareTest, TheSpeedRampsWithTheConfiguredTimes) {
    SpindleCfg cfg;
    cfg.accelMs = 2000;
    cfg.decelMs = 1000;
    FreshMachine(cfg);
    struct Step {
        uint32_t ms;
        float commanded; // < 0: no request at this time
        double rpm;      // the actual speed after it
    };
    const Step steps[] = {
        {0, 6000.0f, 0.0},       {500, -1, 1500.0},  {1000, -1, 3000.0}, {2000, -1, 6000.0},
        {3000, 3000.0f, 6000.0}, {3250, -1, 4500.0}, {3500, -1, 3000.0}, {3600, -1, 3000.0},
        {4000, 6000.0f, 3000.0}, {4500, -1, 4500.0}, {5000, -1, 6000.0}, {6000, 0.0f, 6000.0},
        {6250, -1, 4500.0},      {7000, -1, 0.0},    {8000, -1, 0.0},
    };
    const uint32_t t0 = now_;
    for (const Step& s : steps) {
        SCOPED_TRACE("ms " + std::to_string(s.ms));
        if (s.commanded >= 0.0f) {
            ASSERT_EQ(0, StatusAt(t0 + s.ms, SpndRequest(Duty(s.commanded), s.commanded)));
        }
        EXPECT_DOUBLE_EQ(s.rpm, ActualRpmAt(t0 + s.ms));
    }

    cfg.accelMs = 0;
    FreshMachine(cfg);
    ASSERT_EQ(0, StatusOf(SpndRequest(Duty(6000), 6000.0f)));
    EXPECT_DOUBLE_EQ(6000.0, ActualRpmAt(now_)) << "no acceleration time: at once";
}

// The drive turns at the output value's share of its full scale: a PWM
// duty of 1024, or the full-scale pulse frequency (mHz in SPND). SPND's RPM
// number plays no part, so a wrong scale shows as a wrong speed.
TEST_F(SpindleFirmwareTest, TheSpindleFollowsTheOutputValueNotTheRpmNumber) {
    struct Case {
        const char* name;
        bool pulse;
        double fullRpm;
        double fullHz;
        uint32_t value;
        float rpm; // SPND's number
        double actual;
    };
    const Case cases[] = {
        {"PWM half duty", false, 24000.0, 1000.0, 512, 12000.0f, 12000.0},
        {"PWM, the RPM number wrong", false, 24000.0, 1000.0, 512, 6000.0f, 12000.0},
        {"PWM full duty", false, 18000.0, 1000.0, 1024, 18000.0f, 18000.0},
        {"pulse, a quarter of 1000 Hz", true, 24000.0, 1000.0, 250000, 6000.0f, 6000.0},
        {"pulse, the RPM number wrong", true, 24000.0, 1000.0, 250000, 24000.0f, 6000.0},
        {"pulse, 2 kHz full scale", true, 12000.0, 2000.0, 500000, 3000.0f, 3000.0},
        {"pulse above full scale", true, 12000.0, 2000.0, 4000000, 12000.0f, 24000.0},
        {"output 0", true, 24000.0, 1000.0, 0, 1000.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpindleCfg cfg;
        cfg.pulseOutput = c.pulse;
        FreshMachine(cfg);
        boardsim::SetSpindleDrive(machine_, c.fullRpm, c.fullHz);
        ASSERT_EQ(0, StatusOf(SpndRequest(c.value, c.rpm)));
        EXPECT_DOUBLE_EQ(c.actual, ActualRpmAt(now_ + 1));
    }
}

// 600 RPM: a turn every 100 ms, the index pin on for the millisecond that
// completes it; the period gives the RPM from the second pulse on, and 2 s
// without a pulse gives 0.
TEST_F(SpindleFirmwareTest, TheIndexPulsesOnceATurnAndGivesTheRpm) {
    FreshMachine(SpindleCfg{});
    const uint32_t t0 = now_;
    ASSERT_EQ(0, StatusOf(SpndRequest(Duty(600), 600.0f)));
    struct Look {
        uint32_t ms;
        bool index;
        float rpm;
    };
    const Look looks[] = {
        {99, false, 0.0f},  {100, true, 0.0f},   {101, false, 0.0f},
        {199, false, 0.0f}, {200, true, 600.0f}, {250, false, 600.0f},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE("ms " + std::to_string(l.ms));
        const Stat s = StatAt(t0 + l.ms);
        EXPECT_EQ(l.index ? kIndexBit : 0u, s.inputs & kIndexBit);
        EXPECT_EQ(0u, s.inputs & ~kIndexBit) << "no other pin moves";
        EXPECT_FLOAT_EQ(l.rpm, s.rpm);
    }
    StatAt(t0 + 1000);
    EXPECT_EQ(10u, machine_.spindle.indexPulses);
    ASSERT_EQ(0, StatusOf(SpndRequest(0, 0.0f)));
    EXPECT_FLOAT_EQ(600.0f, StatAt(t0 + 2999).rpm) << "the last period stands for 2 s";
    EXPECT_FLOAT_EQ(0.0f, StatAt(t0 + 3000).rpm);
    EXPECT_EQ(10u, machine_.spindle.indexPulses);
}

// A second at 600 RPM is ten turns.
TEST_F(SpindleFirmwareTest, TheEncoderCountsItsLinesPerTurn) {
    struct Case {
        const char* name;
        uint8_t type;
        bool reversed;
        uint16_t lines;
        int32_t counts;
        float rpm; // from the encoder's counts
    };
    const Case cases[] = {
        {"quadrature", 1, false, 100, 4000, 600.0f},
        {"quadrature, reversed", 1, true, 100, -4000, 600.0f},
        {"quadrature, 1000 lines", 1, false, 1000, 40000, 600.0f},
        {"single track", 2, false, 100, 1000, 600.0f},
        {"single track, reversed: one track has no direction", 2, true, 100, 1000, 600.0f},
        {"none", 0, false, 100, 0, 0.0f},
        {"no lines", 1, false, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpindleCfg cfg;
        cfg.encoderType = c.type;
        cfg.reversed = c.reversed;
        cfg.lines = c.lines;
        cfg.rpmSource = 2;
        FreshMachine(cfg);
        const uint32_t t0 = now_ - now_ % 100; // the encoder's windows end on whole 100 ms
        ASSERT_EQ(0, StatusAt(t0, SpndRequest(Duty(600), 600.0f)));
        const Stat s = StatAt(t0 + 1000);
        EXPECT_EQ(c.counts, s.encoder);
        EXPECT_FLOAT_EQ(c.rpm, s.rpm);
        now_ += 5000;
    }

    SpindleCfg none;
    none.rpmSource = 0;
    FreshMachine(none);
    ASSERT_EQ(0, StatusOf(SpndRequest(Duty(600), 600.0f)));
    const Stat s = StatAt(now_ + 1000);
    EXPECT_FLOAT_EQ(0.0f, s.rpm) << "no RPM source";
    EXPECT_EQ(4000, s.encoder) << "the encoder counts all the same";
}

TEST_F(SpindleFirmwareTest, EposSetsTheCountOfAnEncoder) {
    SpindleCfg none;
    none.encoderType = 0;
    FreshMachine(none);
    machine_.encoder = 7;
    EXPECT_EQ(9, StatusOf(EposRequest(1000)));
    EXPECT_EQ(7, StatAt(now_).encoder);

    FreshMachine(SpindleCfg{});
    const Bytes ack = Send(EposRequest(-123456));
    EXPECT_EQ("EPOS", CodeText(ack));
    EXPECT_EQ(0, boardtest::StatusOf(ack));
    EXPECT_EQ(-123456, StatAt(now_).encoder);
    ASSERT_EQ(0, StatusOf(EposRequest(1000)));
    ASSERT_EQ(0, StatusOf(SpndRequest(Duty(600), 600.0f)));
    EXPECT_EQ(5000, StatAt(now_ + 1000).encoder) << "counting on from the count set";
}

// Threading starts at 600 RPM. The load halves the target (600 to 300 in
// 500 ms); below 480 RPM the flag comes on and stays, even once the
// spindle is back at speed, until the threading stop has executed.
TEST_F(SpindleFirmwareTest, ALowRpmWhileThreadingSetsItsFlagUntilThreadingStops) {
    SpindleCfg cfg;
    cfg.decelMs = 1000;
    FreshMachine(cfg);
    Enable();
    ASSERT_EQ(0, StatusOf(SpndRequest(Duty(600), 600.0f)));
    const uint32_t t0 = now_ + 300;
    ASSERT_FLOAT_EQ(600.0f, StatAt(t0).rpm);
    std::vector<Entry> entries = {ThreadStart()};
    for (int k = 0; k < 1006; ++k)
        entries.push_back(Segment(k + 1, 1, {0, 0, 1, 0}));
    entries.push_back(ThreadStop());
    for (size_t at = 0; at < entries.size(); at += 12)
        ASSERT_EQ(0, StatusOf(MoveRequest(std::vector<Entry>(entries.begin() + long(at),
                                                             entries.begin() + long(at + 12)))));
    ASSERT_EQ(0, StatusOf(StopRequest()));

    const Stat threading = StatAt(t0 + 100);
    EXPECT_TRUE(threading.threading());
    EXPECT_FALSE(threading.threadRpmLow());
    boardsim::SetSpindleLoad(machine_, 0.5);
    EXPECT_FALSE(StatAt(t0 + 250).threadRpmLow()) << "still above 480";
    const Stat low = StatAt(t0 + 600);
    EXPECT_LT(low.rpm, 480.0f);
    EXPECT_TRUE(low.threadRpmLow());
    boardsim::SetSpindleLoad(machine_, 1.0);
    const Stat back = StatAt(t0 + 1000);
    EXPECT_FLOAT_EQ(600.0f, back.rpm);
    EXPECT_TRUE(back.threadRpmLow()) << "sticky while threading";
    const Stat stopped = StatAt(t0 + 1010);
    EXPECT_FALSE(stopped.threading());
    EXPECT_FALSE(stopped.threadRpmLow());
}

} // namespace
} // namespace boardtest
