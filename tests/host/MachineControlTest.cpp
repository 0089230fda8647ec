// The host model's threading moves, operator controls (stop execution, cycle
// stop, feed hold, package), spindle, synchronous outputs, probing cycle and
// MPGs, seen from a plug-in: the samples it takes and the messages it gets.
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "MachineFixture.h"

namespace {

using machinefixture::kCounts;

// The core's profile root stays where the first start in this process put it.
std::string ProfileFile(const HostApiFunctions& api) {
    // The buffer is 1024 bytes and starts empty; the call must succeed for the path to be
    // meaningful, but on failure the path still gets built from whatever the buffer holds.
    char dir[1024] = "";
    EXPECT_EQ(api.mcCntlGetMachDir(0, dir, sizeof dir), kMcOk);
    return std::string(dir) + "/Profiles/Default/Machine.ini";
}

// Reads a whole file into one string. A file that can't be opened yields an empty string, so a
// later find on it just reports no match.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(MachineModelConcurrencyTest, AThreadRunsAtPitchTimesSpindleSpeedAndEndsOnTarget) {
    Gcode("M3 S600");
    // WaitIdle blocks until the spindle command has taken effect, so the thread below sees a
    // turning spindle.
    ASSERT_EQ(sim().WaitIdle(0, 5000), kMcOk); // the host's clock applies the spindle
    StartMotionDevice();
    // The target speed is the pitch times the spindle speed: 1.5 mm × 600 RPM = 900 mm/min = 15
    // mm/s, which is 15000 counts/s at 1000 counts per unit.
    Gcode("G90 G33 Z-5 K1.5"); // 1.5 mm per turn at 600 RPM: 15 mm/s
    const std::vector<McPlannerSample> samples = SamplesUntilStopRequest();
    ASSERT_GE(samples.size(), 3u);
    double peak = 0.0;
    // The last sample is the stop request, not motion, so the loop stops one short of it.
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        ASSERT_EQ(samples[i].exType, kExThread) << "sample " << i;
        // A speed needs the previous position, so the first sample only has its type checked. Each
        // speed is the Z step divided by that sample's cycle time.
        if (i > 0)
            peak = std::max(peak, std::fabs(samples[i].position[2] - samples[i - 1].position[2]) /
                                      samples[i].cycleTime);
    }
    // The peak must match 15 mm/s in counts within 1 count/s, so the move cruised at the pitch
    // rate.
    EXPECT_NEAR(peak, 15.0 * kCounts, 1.0);
    // The second-last sample is the final motion sample. It must land exactly on -5 mm (-5000
    // counts), not merely near it.
    EXPECT_EQ(samples[samples.size() - 2].position[2], -5 * kCounts);
    EXPECT_EQ(samples.back().stopRequest[2], 1);
}

TEST_F(MachineModelConcurrencyTest, AThreadIsRefusedWhenItCannotKeepThePitch) {
    struct Case {
        const char* setup;
        const char* line;
        const char* error;
    };
    // Each case pairs a setup line with a thread line that the host must refuse, and a fragment
    // expected in its error text.
    const Case cases[] = {
        {"M5", "G33 Z-5 K1", "spindle turning"},
        {"M3 S600", "G33 Z-5", "pitch K"},
        {"M3 S600", "G33 Z-5 K0", "pitch K"},
        {"M3 S600", "G33 X3 Z-5 K1", "along Z only"},
        {"M3 S6000", "G33 Z-5 K1", "faster than it can go"}, // 100 mm/s, Z tops at 40
    };
    // The setup lines run through the fixture and must succeed. Only the thread line is expected
    // to fail.
    for (const Case& c : cases) {
        Gcode(c.setup);
        char error[128] = "";
        EXPECT_EQ(sim().Gcode(0, c.line, 2, error, sizeof error), kMcInvalidArg) << c.line;
        // The check matches a substring of the error text, so the wording around the quoted
        // fragment may change freely.
        EXPECT_NE(std::string(error).find(c.error), std::string::npos) << c.line << ": " << error;
    }
    ASSERT_EQ(sim().WaitIdle(0, 5000), kMcOk);
    // z starts at 1.0, so a reading of 0.0 has to come from the call and cannot be the initial
    // value.
    double z = 1.0;
    ASSERT_EQ(api().mcAxisGetPos(0, 2, &z), kMcOk);
    EXPECT_EQ(z, 0.0); // nothing of a refused line was planned
}

TEST_F(MachineModelConcurrencyTest, FeedHoldHoldsALineButNotAThread) {
    StartMotionDevice();
    // 600 mm/min is 10 mm/s, so the 10 mm move lasts about a second.
    Gcode("G90 G1 X10 F600"); // 10 mm/s: a second of motion
    // 100 samples at 1 ms each (the cycle time the line test checks) put the hold well inside the
    // move.
    for (int i = 0; i < 100; ++i)
        Sample();
    ASSERT_EQ(sim().FeedHold(0, 1), kMcOk);
    HMCREG hold = 0;
    ASSERT_EQ(api().mcRegGetHandle(0, "core/inst/CmdFeedHold", &hold), kMcOk);
    // Waits for the asynchronous message that carries the feed-hold register's handle and the
    // value 1.
    EXPECT_TRUE(WaitForMessage("async 0 1022 " + std::to_string(hold) + " 1")) << Messages();
    // 400 samples are 0.4 s, twice the stated ramp time, so the axis has surely settled.
    for (int i = 0; i < 400; ++i)
        Sample(); // the hold ramps down within 0.2 s
    const double held = Sample().position[0];
    // 100 unchanged positions show the axis is held rather than still creeping.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Sample().position[0], held);
    EXPECT_LT(held, 10 * kCounts);
    // Releasing the hold resumes the same line. Its last motion sample must land exactly on 10 mm.
    ASSERT_EQ(sim().FeedHold(0, 0), kMcOk);
    const std::vector<McPlannerSample> rest = SamplesUntilStopRequest();
    EXPECT_EQ(rest[rest.size() - 2].position[0], 10 * kCounts);
    // Answering the stop request for motors 0 to 2 lets the next move start. Without this the
    // thread below would wait forever.
    for (int m = 0; m < 3; ++m)
        api().mcMotionSetStill(0, m);

    // A hold given while a thread is cut waits for the thread's end.
    Gcode("M3 S600");
    Gcode("G33 Z-2 K1");
    std::vector<McPlannerSample> thread;
    // Samples until the first thread sample appears, capped at 1000, so the hold below arrives
    // mid-thread.
    while (thread.size() < 1000 && (thread.empty() || thread.back().exType != kExThread))
        thread.push_back(Sample());
    ASSERT_EQ(sim().FeedHold(0, 1), kMcOk);
    for (const McPlannerSample& s : SamplesUntilStopRequest())
        thread.push_back(s);
    // Despite the hold, the thread's last motion sample is still a thread sample at exactly -2 mm.
    EXPECT_EQ(thread[thread.size() - 2].position[2], -2 * kCounts);
    EXPECT_EQ(thread[thread.size() - 2].exType, kExThread);
    // Releases the hold. The next test's SetUp also resets the machine.
    sim().FeedHold(0, 0);
}

TEST_F(MachineModelConcurrencyTest, StopExecutionDropsThePlanAndTellsThePlugins) {
    StartMotionDevice();
    // Queues a first line, a spindle start and a second line, so that dropping the plan has queued
    // work to discard.
    Gcode("G90 G1 X10 F600");
    Gcode("M3 S1000");
    Gcode("G1 X20");
    // 50 samples confirm the first line is under way before the stop.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Sample().exType, kExLine);
    // Clears the record so that the search below sees only what the stop produced.
    Messages(true);
    ASSERT_EQ(sim().StopExecution(0), kMcOk);
    // On the caller's thread, before it returns.
    EXPECT_NE(Messages().find("sync 0 1020 0 0\n"), std::string::npos) << Messages();
    // The line brakes to a halt (10 mm/s at 400 mm/s^2: 25 ms), then the
    // device is asked to confirm.
    const std::vector<McPlannerSample> braking = SamplesUntilStopRequest(100);
    // The line stopped short of its 10 mm target.
    EXPECT_LT(braking.back().position[0], 10 * kCounts);
    // Only X moved, so only motor 0 owes a stillness answer.
    api().mcMotionSetStill(0, 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Sample().exType, kExNone) << "sample " << i;
    double rpm = -1.0;
    ASSERT_EQ(api().mcSpindleGetCommandRPM(0, &rpm), kMcOk);
    EXPECT_EQ(rpm, 0.0); // the queued spindle start went with the plan
    // An instance number the host doesn't have is refused.
    EXPECT_EQ(sim().StopExecution(77), kMcInvalidInstance);
}

TEST_F(MachineModelConcurrencyTest, CycleStopAndPackageReachThePlugins) {
    ASSERT_EQ(sim().WaitIdle(0, 5000), kMcOk); // the enable's signal changes are delivered
    Messages(true);
    ASSERT_EQ(api().mcCntlCycleStop(0), kMcOk);
    // Clearing while reading means the next comparison starts from an empty record.
    EXPECT_EQ(Messages(true), "sync 0 1002 0 0\n");

    // A record staged before the package is in the packaged profile.
    McMotorInfo motor{};
    ASSERT_EQ(api().mcMotorGetInfoStruct(0, 2, &motor), kMcOk);
    // An unusual value, so finding it in the profile file can only come from this write.
    motor.maxVelocity = 31415.0;
    ASSERT_EQ(api().mcMotorSetInfoStruct(0, 2, &motor), kMcOk);
    ASSERT_EQ(sim().Package(0), kMcOk);
    // The package sends two synchronous lines that differ only in their first parameter, 1 and
    // then 0.
    EXPECT_EQ(Messages(true), "sync 0 1033 1 0\nsync 0 1033 0 0\n");
    EXPECT_NE(FileText(ProfileFile(api())).find("MaxVelocity=31415"), std::string::npos);
    EXPECT_EQ(sim().Package(-3), kMcInvalidInstance);
    // The refused call above added no messages.
    EXPECT_EQ(Messages(), "");
}

TEST_F(MachineModelConcurrencyTest, TheSpindleFollowsItsProfileAndCommands) {
    // The spindle settings are written to the profile first and only take effect when the reset
    // below rereads it.
    ASSERT_EQ(api().mcProfileWriteString(0, "Spindle", "Range", "2"), kMcOk);
    ASSERT_EQ(api().mcProfileWriteString(0, "Spindle", "Range2MaxRPM", "6000"), kMcOk);
    ASSERT_EQ(api().mcProfileWriteString(0, "Spindle", "Range2AccelTime", "2.5"), kMcOk);
    ASSERT_EQ(api().mcProfileWriteString(0, "Spindle", "Range2DecelTime", "0.75"), kMcOk);
    sim().ResetMachine();
    int32_t range = -1;
    double value = 0.0;
    ASSERT_EQ(api().mcSpindleGetCurrentRange(0, &range), kMcOk);
    EXPECT_EQ(range, 2);
    ASSERT_EQ(api().mcSpindleGetMaxRPM(0, 2, &value), kMcOk);
    EXPECT_EQ(value, 6000.0);
    ASSERT_EQ(api().mcSpindleGetAccelTime(0, 2, &value), kMcOk);
    EXPECT_EQ(value, 2.5);
    ASSERT_EQ(api().mcSpindleGetDecelTime(0, 2, &value), kMcOk);
    EXPECT_EQ(value, 0.75);
    // -1 and kMcMaxSpindleRanges lie just outside the valid range indexes on each side.
    for (int32_t bad : {-1, kMcMaxSpindleRanges}) {
        EXPECT_EQ(api().mcSpindleGetMaxRPM(0, bad, &value), kMcInvalidParameter) << bad;
        EXPECT_EQ(api().mcSpindleGetAccelTime(0, bad, &value), kMcInvalidParameter) << bad;
        EXPECT_EQ(api().mcSpindleGetDecelTime(0, bad, &value), kMcInvalidParameter) << bad;
    }
    EXPECT_EQ(api().mcSpindleGetMaxRPM(0, 0, nullptr), kMcInvalidArg);

    // The reset undid the fixture's setup, so the plug-in is initialised and the machine enabled
    // again.
    ASSERT_EQ(init_(0, kPluginId), kMcOk);
    ASSERT_EQ(api().mcCntlEnable(0, 1), kMcOk);
    Messages(true);
    Gcode("M4 S1200");
    ASSERT_EQ(sim().WaitIdle(0, 5000), kMcOk);
    ASSERT_EQ(api().mcSpindleGetCommandRPM(0, &value), kMcOk);
    EXPECT_EQ(value, 1200.0);
    // Waits up to 2 s for the asynchronous spindle message with the first parameter 1. After M5
    // the same message comes with 0.
    EXPECT_TRUE(WaitForMessage("async 0 1023 1 0")) << Messages();
    Gcode("M5");
    ASSERT_EQ(sim().WaitIdle(0, 5000), kMcOk);
    ASSERT_EQ(api().mcSpindleGetCommandRPM(0, &value), kMcOk);
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(WaitForMessage("async 0 1023 0 0")) << Messages();

    ASSERT_EQ(api().mcSpindleSetSensorRPM(0, 1187.5), kMcOk);
    ASSERT_EQ(api().mcSpindleGetSensorRPM(0, &value), kMcOk);
    EXPECT_EQ(value, 1187.5);
    // A negative value, NaN and 1e9 are each refused.
    for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), 1e9})
        EXPECT_EQ(api().mcSpindleSetSensorRPM(0, bad), kMcInvalidParameter) << bad;
    // The refused values left the stored sensor RPM at its last good value.
    ASSERT_EQ(api().mcSpindleGetSensorRPM(0, &value), kMcOk);
    EXPECT_EQ(value, 1187.5);
}

TEST_F(MachineModelConcurrencyTest, SyncOutputsGoWithTheNextMoveAndAreHandedOutOnce) {
    HMCDEV device = 0;
    HMCIO out = 0, unmapped = 0;
    // Registers a device with two outputs. Only the first is mapped to a signal below.
    ASSERT_EQ(api().mcDeviceRegister(0, kPluginId, "OutDev", "outputs", 1, &device), kMcOk);
    ASSERT_EQ(api().mcIoRegister(device, "Out1", "output 1", kMcIoOutput, &out), kMcOk);
    ASSERT_EQ(api().mcIoRegister(device, "Out2", "output 2", kMcIoOutput, &unmapped), kMcOk);
    HMCSIG signal = 0;
    // kSigOutput0 + 1 is the signal that M62/M63 P1 drive; mapping it to Out1 gives P1 an I/O to
    // hand out.
    ASSERT_EQ(api().mcSignalGetHandle(0, kSigOutput0 + 1, &signal), kMcOk);
    ASSERT_EQ(api().mcSignalMap(signal, out), kMcOk);
    StartMotionDevice();

    Gcode("M62 P1");
    Gcode("M63 P2"); // output 2 drives no I/O: nothing to hand out
    Gcode("G90 G1 X1 F3000");
    std::vector<McPlannerSample> samples = SamplesUntilStopRequest();
    // Only the first sample of the move carries the queue index. A non-negative value means
    // outputs are waiting.
    const int32_t queue = samples.front().syncOutputQueue;
    ASSERT_GE(queue, 0);
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_EQ(samples[i].syncOutputQueue, -1) << "sample " << i;
    HMCIO io = 0;
    int32_t state = -1;
    // The first read hands out Out1 with state 1 from M62 P1.
    ASSERT_EQ(api().mcMotionGetSyncOutput(0, queue, &io, &state), kMcOk);
    EXPECT_EQ(io, out);
    EXPECT_EQ(state, 1);
    // Once read, the queue is empty. Repeated reads keep returning kMcNoData.
    EXPECT_EQ(api().mcMotionGetSyncOutput(0, queue, &io, &state), kMcNoData);
    EXPECT_EQ(api().mcMotionGetSyncOutput(0, queue, &io, &state), kMcNoData);
    // A null I/O pointer is refused as an argument error.
    EXPECT_EQ(api().mcMotionGetSyncOutput(0, queue, nullptr, &state), kMcInvalidArg);
    for (int m = 0; m < 3; ++m)
        api().mcMotionSetStill(0, m);

    Gcode("G1 X2"); // no outputs, no queue
    samples = SamplesUntilStopRequest();
    EXPECT_EQ(samples.front().syncOutputQueue, -1);
    for (int m = 0; m < 3; ++m)
        api().mcMotionSetStill(0, m);
    // The output change and the move share one line, and the change is still queued with that
    // move.
    Gcode("M63 P1 G1 X3");
    samples = SamplesUntilStopRequest();
    ASSERT_GE(samples.front().syncOutputQueue, 0);
    ASSERT_EQ(api().mcMotionGetSyncOutput(0, samples.front().syncOutputQueue, &io, &state), kMcOk);
    EXPECT_EQ(state, 0);

    char error[128] = "";
    // P64 and a missing P are refused.
    EXPECT_EQ(sim().Gcode(0, "M62 P64", 9, error, sizeof error), kMcInvalidArg);
    EXPECT_EQ(sim().Gcode(0, "M62", 9, error, sizeof error), kMcInvalidArg);
}

TEST_F(MachineModelConcurrencyTest, TheProbingCycleRunsFromStartMessageToDoneMessage) {
    StartMotionDevice();
    Gcode("G90 G31.2 X5 F600");
    // The probe move waits until the plug-in has been told which probe.
    std::vector<McPlannerSample> samples;
    // Samples until the probe move starts, capped at 200 samples.
    for (int i = 0; i < 200 && (samples.empty() || samples.back().exType != kExProbe); ++i) {
        samples.push_back(Sample());
        // While nothing moves, the probe-selection message must arrive; the move starts only after
        // it.
        if (samples.back().exType == kExNone) {
            ASSERT_TRUE(WaitForMessage("sync 0 1015 2 0")) << Messages();
        }
    }
    ASSERT_EQ(samples.back().exType, kExProbe);
    // The done message has not been sent while the probe is still moving.
    EXPECT_EQ(Messages().find(" 1014 "), std::string::npos); // not done yet
    // The probe move continues for another 100 samples until the device reports completion.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Sample().exType, kExProbe);

    ASSERT_EQ(api().mcMotionSetProbePos(0, 0, 123.0), kMcOk);
    // Motor 99 doesn't exist, and a NaN position is refused.
    EXPECT_EQ(api().mcMotionSetProbePos(0, 99, 1.0), kMcMotorNotFound);
    EXPECT_EQ(api().mcMotionSetProbePos(0, 0, std::nan("")), kMcInvalidParameter);
    ASSERT_EQ(api().mcMotionSetProbeComplete(0), kMcOk);
    EXPECT_TRUE(WaitForMessage("sync 0 1014 0 0")) << Messages();
    const McPlannerSample after = Sample();
    EXPECT_NE(after.exType, kExProbe);
    // The probe ends short of the 5 mm target, at its touch point.
    EXPECT_LT(after.position[0], 5 * kCounts); // ended where it touched, not at the target
    // Only one done message, not a second when the queue drains.
    for (int i = 0; i < 50; ++i)
        Sample();
    const std::string all = Messages();
    EXPECT_EQ(all.find(" 1014 "), all.rfind(" 1014 "));
}

TEST_F(MachineModelConcurrencyTest, MpgsAreReadFromTheProfile) {
    // The MPG 3 settings are written to the profile, then reread by the reset. The init afterwards
    // re-registers the plug-in.
    ASSERT_EQ(api().mcProfileWriteString(0, "Mpg3", "Enabled", "1"), kMcOk);
    ASSERT_EQ(api().mcProfileWriteString(0, "Mpg3", "Accel", "25"), kMcOk);
    ASSERT_EQ(api().mcProfileWriteString(0, "Mpg3", "Rate", "50.5"), kMcOk);
    ASSERT_EQ(api().mcProfileWriteString(0, "Mpg3", "EncoderReg", "MpgDev/Enc"), kMcOk);
    sim().ResetMachine();
    ASSERT_EQ(init_(0, kPluginId), kMcOk);
    double value = 0.0;
    ASSERT_EQ(api().mcMpgGetAccel(0, 3, &value), kMcOk);
    EXPECT_EQ(value, 25.0);
    ASSERT_EQ(api().mcMpgGetRate(0, 3, &value), kMcOk);
    EXPECT_EQ(value, 50.5);
    HMCREG reg = 0;
    EXPECT_EQ(api().mcMpgGetEncoderReg(0, 3, &reg), kMcRegisterNotFound); // not registered yet
    HMCDEV device = 0;
    HMCREG encoder = 0;
    // Registering MpgDev with register Enc makes the profile's path resolve, so the lookup now
    // succeeds and returns that handle.
    ASSERT_EQ(api().mcDeviceRegister(0, kPluginId, "MpgDev", "encoder", 1, &device), kMcOk);
    ASSERT_EQ(api().mcRegRegister(device, "Enc", "encoder count", 0, &encoder), kMcOk);
    ASSERT_EQ(api().mcMpgGetEncoderReg(0, 3, &reg), kMcOk);
    EXPECT_EQ(reg, encoder);
    // -1 and kMcMaxMpgs lie just outside the valid MPG indexes.
    for (int32_t bad : {-1, kMcMaxMpgs}) {
        EXPECT_EQ(api().mcMpgGetAccel(0, bad, &value), kMcInvalidParameter) << bad;
        EXPECT_EQ(api().mcMpgGetRate(0, bad, &value), kMcInvalidParameter) << bad;
        EXPECT_EQ(api().mcMpgGetEncoderReg(0, bad, &reg), kMcInvalidParameter) << bad;
    }
    // A null output pointer is refused even for a valid MPG index.
    EXPECT_EQ(api().mcMpgGetRate(0, 0, nullptr), kMcInvalidArg);
}

} // namespace
