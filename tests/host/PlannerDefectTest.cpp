// The planner where it used to go wrong, seen from the motion device: plans
// after jogs, inch machines, feed hold and stop on a slow machine, arcs whose
// end is a little off their circle, soft limits and the end of a probe.
#include <cmath>
#include <string>
#include <vector>

#include "PlannerBench.h"

namespace {

using machinefixture::kCounts;

// Walks back from the end for the last sample in which something was being executed, so trailing
// idle samples and stop answers do not decide the end position; with none it falls back to the
// first sample, so the vector must not be empty.
const McPlannerSample& LastMoving(const std::vector<McPlannerSample>& samples) {
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        if (it->exType != kExNone && it->exType != kExStopRequest)
            return *it;
    }
    return samples.front();
}

// Each case jogs motor 0 and then queues a relative 5 unit line, which must start from wherever
// the jog actually stopped.
TEST_F(PlannerBench, AMoveAfterAJogStartsWhereTheJogEnded) {
    struct Case {
        const char* what;
        bool continuous; // else an incremental jog of 10
        bool stopAsked;  // the jog's stop request came before the line
    };
    const Case cases[] = {
        {"incremental, given at once", false, false},
        {"continuous, given while it brakes", true, false},
        {"continuous, given before its stop is confirmed", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile({});
        StartMotionDevice();
        // Recording one sample at rest first lets CheckSamples judge the jog's start from
        // standstill too.
        std::vector<McPlannerSample> jog = {Sample()}; // at rest before it
        // A distance of 0 gives the continuous jog; 10 gives the incremental one.
        ASSERT_EQ(sim().Jog(0, 0, 1, c.continuous ? 0.0 : 10.0, 50.0), kMcOk);
        if (c.continuous) {
            // The 300 samples let the jog get well under way before it is told to stop.
            for (int i = 0; i < 300; ++i)
                jog.push_back(Sample());
            ASSERT_EQ(sim().JogStop(0, 0), kMcOk);
            // Samples until the stop request appears but leaves it unanswered, so the line below
            // is given while the motor still awaits confirmation.
            if (c.stopAsked) {
                while (jog.back().exType != kExStopRequest)
                    jog.push_back(Sample());
            }
        }
        ASSERT_EQ(GcodeResult("G91 G1 X5 F1200"), kMcOk);
        ASSERT_EQ(GcodeResult("G90"), kMcOk);
        if (c.stopAsked) {
            // Confirming only after the line was accepted is the point of this case: the line must
            // still start from the confirmed jog end.
            ASSERT_EQ(api().mcMotionSetStill(0, 0), kMcOk); // only now
        }
        std::vector<McPlannerSample> rest = RunToIdle();
        jog.insert(jog.end(), rest.begin(), rest.end());
        // Keeps the position of the last jog sample, which is where the line has to begin.
        double jogEnd = 0.0;
        for (const McPlannerSample& s : jog) {
            if (s.exType == kExJogContinuous || s.exType == kExJogIncremental)
                jogEnd = s.position[0];
        }
        if (!c.continuous) {
            EXPECT_EQ(jogEnd, 10 * kCounts);
        }
        // Exact equality: any start taken from a stale position would shift the end by the jog's
        // length.
        EXPECT_EQ(LastMoving(jog).position[0], jogEnd + 5 * kCounts);
        // The report covers jog and line together, so the handover between them must also stay
        // within 1% of each motor's limits.
        const SampleReport report = CheckSamples(jog, Limits());
        EXPECT_LE(report.velocityRatio, 1.01);
        EXPECT_LE(report.accelRatio, 1.01) << "at sample " << report.worstAccelSample;
        // Stops the device before the next case, whose Profile call restarts the machine.
        sim().StopMotionDevice(0);
    }
}

TEST_F(PlannerBench, AnArcAfterAJogTakesItsCentreFromWhereTheJogEnded) {
    Profile({});
    StartMotionDevice();
    std::vector<McPlannerSample> samples = {Sample()};
    ASSERT_EQ(sim().Jog(0, 0, 1, 0.0, 50.0), kMcOk);
    for (int i = 0; i < 300; ++i)
        samples.push_back(Sample());
    ASSERT_EQ(sim().JogStop(0, 0), kMcOk);
    // With I5 J0 the centre lies 5 right of the jog end and the end 10 right of it, both at radius
    // 5; a centre taken from elsewhere would not fit the end.
    ASSERT_EQ(GcodeResult("G91 G2 X10 Y0 I5 J0 F1200"), kMcOk); // a half circle to the right
    std::vector<McPlannerSample> rest = RunToIdle();
    samples.insert(samples.end(), rest.begin(), rest.end());
    const SampleReport report = CheckSamples(samples, Limits());
    EXPECT_LE(report.velocityRatio, 1.01);
    EXPECT_LE(report.accelRatio, 1.01) << "at sample " << report.worstAccelSample;
    double jogEnd = 0.0;
    for (const McPlannerSample& s : samples) {
        if (s.exType == kExJogContinuous)
            jogEnd = s.position[0];
    }
    EXPECT_EQ(LastMoving(samples).position[0], jogEnd + 10 * kCounts);
}

// Motor 1 jogs in the minus direction and G-code must be turned away with kMcNotNow and a message
// naming the jog.
TEST_F(PlannerBench, GcodeIsRefusedWhileAContinuousJogRuns) {
    Profile({});
    StartMotionDevice();
    ASSERT_EQ(sim().Jog(0, 1, -1, 0.0, 20.0), kMcOk);
    for (int i = 0; i < 50; ++i)
        Sample();
    std::string error;
    EXPECT_EQ(GcodeResult("G1 X1 F600", &error), kMcNotNow);
    EXPECT_NE(error.find("jog"), std::string::npos) << error;
    sim().JogStop(0, 1);
    // Stopping the jog and sampling to idle answers its stop request, leaving the machine at rest
    // for the teardown.
    RunToIdle();
}

TEST_F(PlannerBench, AnInchProfileMakesAnInchMachine) {
    // With 25400 counts per unit, G20 X1 lands at 25400 counts, and G21 X12.7 is 12.7 / 25.4 = 0.5
    // in, hence 12700.
    Profile({{"Preferences/Units", "200"}, {"Motor0/CountsPerUnit", "25400"}});
    StartMotionDevice();
    ASSERT_EQ(GcodeResult("G20 G90 G1 X1 F20"), kMcOk);
    EXPECT_EQ(LastMoving(RunToIdle()).position[0], 25400.0);
    ASSERT_EQ(GcodeResult("G21 G1 X12.7"), kMcOk);
    EXPECT_EQ(LastMoving(RunToIdle()).position[0], 12700.0);
}

TEST_F(PlannerBench, FeedHoldBrakesWithinTheAccelerationLimitAndHoldsAMoveNotYetStarted) {
    // 20 mm/s^2: a halt from 10 mm/s takes half a second.
    Profile({{"Motor0/MaxAccel", "20000"}});
    StartMotionDevice();
    std::vector<McPlannerSample> samples = {Sample()};
    ASSERT_EQ(GcodeResult("G90 G1 X20 F600"), kMcOk);
    // F600 is 10 per second, so the hold comes while the 20 unit line is still running.
    for (int i = 0; i < 900; ++i)
        samples.push_back(Sample());
    ASSERT_EQ(sim().FeedHold(0, 1), kMcOk);
    for (int i = 0; i < 800; ++i)
        samples.push_back(Sample());
    const double held = samples.back().position[0];
    // The last two samples being equal shows the axis has come to rest, and short of the target.
    EXPECT_EQ(samples[samples.size() - 2].position[0], held); // at rest
    EXPECT_LT(held, 20 * kCounts);
    ASSERT_EQ(sim().FeedHold(0, 0), kMcOk);
    std::vector<McPlannerSample> rest = RunToIdle();
    samples.insert(samples.end(), rest.begin(), rest.end());
    SampleReport report = CheckSamples(samples, Limits());
    EXPECT_LE(report.accelRatio, 1.01) << "at sample " << report.worstAccelSample;
    // After release the line must resume and end exactly on X20, the brake and restart within the
    // acceleration limit.
    EXPECT_EQ(LastMoving(samples).position[0], 20 * kCounts);

    // A hold given before the move keeps it from starting.
    ASSERT_EQ(sim().FeedHold(0, 1), kMcOk);
    ASSERT_EQ(GcodeResult("G1 X0"), kMcOk);
    for (int i = 0; i < 200; ++i) {
        const McPlannerSample s = Sample();
        // ASSERT stops at the first sample that moved, naming it.
        ASSERT_EQ(s.position[0], 20 * kCounts) << "sample " << i;
    }
    ASSERT_EQ(sim().FeedHold(0, 0), kMcOk);
    EXPECT_EQ(LastMoving(RunToIdle()).position[0], 0.0);
}

TEST_F(PlannerBench, StopExecutionBrakesWithinTheLimitAndAsksTheDeviceToConfirm) {
    Profile({{"Motor0/MaxAccel", "20000"}});
    StartMotionDevice();
    std::vector<McPlannerSample> samples = {Sample()};
    ASSERT_EQ(GcodeResult("G90 G1 X30 F600"), kMcOk);
    // The second line is queued before the stop, so the stop must discard it rather than run it.
    ASSERT_EQ(GcodeResult("G1 X0"), kMcOk);
    for (int i = 0; i < 1500; ++i)
        samples.push_back(Sample());
    ASSERT_EQ(sim().StopExecution(0), kMcOk);
    std::vector<McPlannerSample> rest = RunToIdle();
    samples.insert(samples.end(), rest.begin(), rest.end());
    const SampleReport report = CheckSamples(samples, Limits());
    EXPECT_LE(report.accelRatio, 1.01) << "at sample " << report.worstAccelSample;
    // RunToIdle answers the request itself, so this only checks that one was made with motor 0
    // flagged.
    bool asked = false;
    for (const McPlannerSample& s : rest)
        asked = asked || (s.exType == kExStopRequest && s.stopRequest[0] == 1);
    EXPECT_TRUE(asked);
    // The second move was dropped: the machine stopped on the way out.
    EXPECT_GT(rest.back().position[0], 10 * kCounts);
    EXPECT_LT(rest.back().position[0], 30 * kCounts);
}

TEST_F(PlannerBench, AnArcEndingJustOffItsCircleRunsSmoothlyAndTheToleranceFollowsTheUnits) {
    Profile({});
    StartMotionDevice();
    std::vector<McPlannerSample> samples = {Sample()};
    // The end lies 0.0015 off the radius 5 circle; the arc is accepted and must end exactly on the
    // programmed point, 10001.5 counts.
    ASSERT_EQ(GcodeResult("G90 G2 X10.0015 Y0 I5 J0 F3000"), kMcOk);
    for (const McPlannerSample& s : RunToIdle())
        samples.push_back(s);
    const SampleReport report = CheckSamples(samples, Limits());
    EXPECT_LE(report.accelRatio, 1.01) << "at sample " << report.worstAccelSample;
    EXPECT_EQ(LastMoving(samples).position[0], 10001.5);

    // On an inch machine 0.0015 in is 38 um off: far too much for a 1 in radius.
    Profile({{"Preferences/Units", "200"},
             {"Motor0/CountsPerUnit", "25400"},
             {"Motor1/CountsPerUnit", "25400"}});
    // Profile restarted the machine, so the device is started again, as after every Profile call
    // here.
    StartMotionDevice();
    std::string error;
    EXPECT_EQ(GcodeResult("G20 G90 G2 X2.0015 Y0 I1 J0 F10", &error), kMcInvalidArg);
    EXPECT_NE(error.find("circle"), std::string::npos) << error;
}

TEST_F(PlannerBench, SoftLimitsRefuseMovesBeyondThemAndStopJogsAtThem) {
    Profile({{"Axis0/SoftEnabled", "1"}, {"Axis0/SoftMin", "-5"}, {"Axis0/SoftMax", "10"}});
    StartMotionDevice();
    // Each from X 0: lines past either end, full circles that reach past them.
    ASSERT_EQ(GcodeResult("G90 F1200"), kMcOk);
    // From X0 with limits -5..10: X12 and X-6 lie past them, the full circle about X7 of radius 7
    // reaches X14, and the one about X-3 of radius 3 reaches X-6.
    for (const char* line : {"G1 X12", "G1 X-6", "G3 X0 Y0 I7 J0", "G2 X0 Y0 I-3 J0"}) {
        std::string error;
        EXPECT_EQ(GcodeResult(line, &error), kMcInvalidArg) << line;
        EXPECT_NE(error.find("soft limit"), std::string::npos) << line << ": " << error;
    }
    ASSERT_EQ(GcodeResult("G2 X8 Y0 I4 J0"), kMcOk); // bulges up, not past X 8
    // X9.5 leaves 0.5 before the upper limit for the jog below.
    ASSERT_EQ(GcodeResult("G1 X9.5"), kMcOk);
    EXPECT_EQ(LastMoving(RunToIdle()).position[0], 9.5 * kCounts);
    ASSERT_EQ(sim().Jog(0, 0, 1, 0.0, 100.0), kMcOk);
    // The smaller sample limit makes a jog that never halts at the limit fail quickly.
    std::vector<McPlannerSample> jog = RunToIdle(20000);
    EXPECT_EQ(LastMoving(jog).position[0], 10 * kCounts);
    // A jog of 50 in the minus direction from X10 would reach X-40; it must stop at the lower
    // limit instead.
    ASSERT_EQ(sim().Jog(0, 0, -1, 50.0, 100.0), kMcOk);
    EXPECT_EQ(LastMoving(RunToIdle()).position[0], -5 * kCounts);
}

TEST_F(PlannerBench, TheEndOfAProbeTakesUpThePositionsTheDevicePushed) {
    Profile({});
    StartMotionDevice();
    ASSERT_EQ(GcodeResult("G90 G31 X5 F600"), kMcOk);
    McPlannerSample s{};
    // Samples until the probe move runs, at most 400 times; while nothing runs yet, each turn
    // waits for the device's sync message.
    for (int i = 0; i < 400 && s.exType != kExProbe; ++i) {
        s = Sample();
        if (s.exType == kExNone) {
            ASSERT_TRUE(WaitForMessage("sync 0 1015 0 0")) << Messages();
        }
    }
    ASSERT_EQ(s.exType, kExProbe);
    for (int i = 0; i < 100; ++i)
        Sample();
    // What a motion device does once its probe has stopped the machine.
    ASSERT_EQ(api().mcMotionSetProbePos(0, 0, 1500.0), kMcOk);
    ASSERT_EQ(api().mcMotionClearPlanner(0), kMcOk);
    const double pushed[3] = {1623.0, -2.0, 7.0};
    for (int32_t m = 0; m < 3; ++m)
        ASSERT_EQ(api().mcMotionSetPos(0, m, pushed[m]), kMcOk);
    ASSERT_EQ(api().mcMotionSetProbeComplete(0), kMcOk);
    const McPlannerSample after = Sample();
    EXPECT_EQ(after.exType, kExNone);
    for (int32_t m = 0; m < 3; ++m)
        EXPECT_EQ(after.position[m], pushed[m]) << "motor " << m;
    // And the next line starts from there.
    ASSERT_EQ(GcodeResult("G91 G1 X1"), kMcOk);
    // The next line must start from the pushed 1623, so G91 X1 ends at 2623 counts.
    EXPECT_EQ(LastMoving(RunToIdle()).position[0], 2623.0);
}

} // namespace
