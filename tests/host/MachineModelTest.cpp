// The host's machine model on its own: lines, arcs, stop requests, sync,
// limits, homing, enable and configuration, refusals, instance handles and
// the profile across a restart.
#include <cmath>
#include <string>
#include <vector>

#include "MachineFixture.h"

namespace {

using machinefixture::kCounts;
using machinefixture::kMaxAcc;
using machinefixture::kMaxVel;

TEST_F(MachineModelConcurrencyTest, ALineFollowsATrapezoidWithinEveryMotorsLimitsAndEndsOnTarget) {
    StartMotionDevice();
    // F6000 is 100 mm/s, but motors top out at 40 mm/s (40000 counts/s), so the planner must slow
    // the move down.
    Gcode("G90 G1 X10 Y5 F6000"); // faster than the motors allow
    const std::vector<McPlannerSample> samples = SamplesUntilStopRequest();
    ASSERT_GE(samples.size(), 3u);
    double top = 0.0;
    double prevVel[2] = {0.0, 0.0};
    double prevPos[2] = {0.0, 0.0};
    // The last sample is the stop request and is skipped. prevPos starts at 0 because the reset
    // puts every motor at the origin.
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const McPlannerSample& s = samples[i];
        EXPECT_EQ(s.exType, kExLine);
        EXPECT_DOUBLE_EQ(s.cycleTime, 0.001);
        EXPECT_EQ(s.syncOutputQueue, -1);
        for (int m = 0; m < 2; ++m) {
            // Velocity is the position step over the 1 ms cycle. The acceleration check below uses
            // the difference of consecutive velocities and allows a 1% margin.
            const double vel = (s.position[m] - prevPos[m]) / 0.001;
            EXPECT_LE(std::fabs(vel), kMaxVel * 1.001) << "motor " << m << " sample " << i;
            EXPECT_LE(std::fabs(vel - prevVel[m]) / 0.001, kMaxAcc * 1.01)
                << "motor " << m << " sample " << i;
            top = std::max(top, std::fabs(vel));
            prevVel[m] = vel;
            prevPos[m] = s.position[m];
        }
    }
    // X covers 10 mm against Y's 5, so X limits the move. Its speed must reach 99% of 40000
    // counts/s.
    EXPECT_GE(top, kMaxVel * 0.99); // the profile reached the limiting motor's speed
    const McPlannerSample& last = samples[samples.size() - 2];
    EXPECT_EQ(last.position[0], 10 * kCounts); // exactly, not nearly
    EXPECT_EQ(last.position[1], 5 * kCounts);
    EXPECT_EQ(last.position[2], 0.0);
    const McPlannerSample& stop = samples.back();
    EXPECT_EQ(stop.stopRequest[0], 1);
    EXPECT_EQ(stop.stopRequest[1], 1);
    EXPECT_EQ(stop.stopRequest[2], 0); // Z did not move
    // The stop request carries the same move id as the move it ends.
    EXPECT_EQ(stop.moveId, last.moveId);
}

TEST_F(MachineModelConcurrencyTest, AnArcStaysOnItsCircle) {
    StartMotionDevice();
    Gcode("G90 G2 X10 Y0 I5 J0 F3000"); // clockwise half circle about (5, 0) through (5, 5)
    const std::vector<McPlannerSample> samples = SamplesUntilStopRequest();
    double highest = 0.0;
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const McPlannerSample& s = samples[i];
        EXPECT_EQ(s.exType, kExArc);
        // Radius is measured from the centre at (5000, 0) counts. It must stay at 5000 counts
        // within 1e-6.
        const double r = std::hypot(s.position[0] - 5 * kCounts, s.position[1]);
        EXPECT_NEAR(r, 5 * kCounts, 1e-6) << "sample " << i;
        highest = std::max(highest, s.position[1]);
    }
    EXPECT_GT(highest, 4.99 * kCounts); // went over the top: clockwise from the left
    // The arc ends exactly at X 10 mm.
    EXPECT_EQ(samples[samples.size() - 2].position[0], 10 * kCounts);
}

TEST_F(MachineModelConcurrencyTest, StopRequestsHoldTheNextMoveUntilEveryMotorIsStill) {
    StartMotionDevice();
    Gcode("G90 G1 X1 Y1 F3000");
    const McPlannerSample stop = SamplesUntilStopRequest().back();
    // X and Y both moved, so both are asked to confirm they are still.
    ASSERT_EQ(stop.stopRequest[0] + stop.stopRequest[1], 2);
    Gcode("G1 X2");
    for (int i = 0; i < 50; ++i) {
        const McPlannerSample s = Sample();
        ASSERT_EQ(s.exType, kExNone) << "sample " << i;
        EXPECT_EQ(s.stopRequest[0], 0); // asked once, not again
        EXPECT_EQ(s.position[0], 1 * kCounts);
    }
    // Answering for motor 0 alone isn't enough.
    EXPECT_EQ(api().mcMotionSetStill(0, 0), kMcOk);
    EXPECT_EQ(Sample().exType, kExNone); // motor 1 still owes its answer
    EXPECT_EQ(api().mcMotionSetStill(0, 1), kMcOk);
    // Once motor 1 also answers, the next sample starts the queued line.
    EXPECT_EQ(Sample().exType, kExLine);
}

TEST_F(MachineModelConcurrencyTest, SyncResumesFromThePushedPositions) {
    StartMotionDevice();
    // Positions are pushed in counts, and sync makes the planner adopt them.
    ASSERT_EQ(api().mcMotionSetPos(0, 0, 1234.0), kMcOk);
    ASSERT_EQ(api().mcMotionSetPos(0, 1, -50.0), kMcOk);
    ASSERT_EQ(api().mcMotionSync(0), kMcOk);
    const McPlannerSample s = Sample();
    EXPECT_EQ(s.exType, kExNone);
    EXPECT_EQ(s.position[0], 1234.0);
    EXPECT_EQ(s.position[1], -50.0);
    double x = 0.0;
    ASSERT_EQ(api().mcAxisGetPos(0, 0, &x), kMcOk);
    // 1234 counts at 1000 counts per unit read back as 1.234 on axis X.
    EXPECT_DOUBLE_EQ(x, 1.234);

    Gcode("G90 G1 X2 F3000"); // from the adopted position, not from the planner's old one
    const std::vector<McPlannerSample> samples = SamplesUntilStopRequest();
    // The first sample stays within 10 counts of the adopted 1234, so the move did not jump from
    // 0.
    EXPECT_LT(std::fabs(samples.front().position[0] - 1234.0), 10.0);
    // X 2 mm is exactly 2000 counts.
    EXPECT_EQ(samples[samples.size() - 2].position[0], 2000.0);
    EXPECT_EQ(samples[samples.size() - 2].position[1], -50.0); // Y was not asked to move
}

TEST_F(MachineModelConcurrencyTest, AMotorLimitInputRaisesItsAxisLimitAndTellsThePlugins) {
    struct Case {
        int32_t input; // a motor's limit input
        bool activeLow;
        int32_t io;         // 0: In0, 1: In1
        int32_t ioState;    // what the device reports
        int32_t axisSignal; // the host's derived axis limit
    };
    // In the active-low case the device reports 0, which still raises the limit.
    const Case cases[] = {
        {kSigMotorPlus0 + 0, false, 0, 1, 1000},  // Motor 0 ++ -> X++
        {kSigMotorMinus0 + 1, false, 1, 1, 1004}, // Motor 1 -- -> Y--
        {kSigMotorMinus0 + 2, true, 1, 0, 1007},  // Motor 2 -- active low -> Z--
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Each case starts from a fresh machine so that mappings from earlier cases don't carry
        // over. Init re-registers TestDevice, which the case looks up below.
        sim().ResetMachine();
        ASSERT_EQ(init_(0, kPluginId), kMcOk);
        Messages(true);
        HMCSIG sig = 0;
        HMCIO io = 0;
        const std::string path = c.io == 0 ? "TestDevice/In0" : "TestDevice/In1";
        ASSERT_EQ(api().mcIoGetHandle(0, path.c_str(), &io), kMcOk);
        ASSERT_EQ(api().mcSignalGetHandle(0, c.input, &sig), kMcOk);
        ASSERT_EQ(api().mcSignalMap(sig, io), kMcOk);
        ASSERT_EQ(api().mcSignalSetActiveLow(sig, c.activeLow ? 1 : 0), kMcOk);
        ASSERT_EQ(api().mcSignalEnable(sig, 1), kMcOk);
        // Set the other state first so that the wanted one is a change.
        ASSERT_EQ(api().mcIoSetState(io, 1 - c.ioState), kMcOk);
        ASSERT_EQ(sim().SetIo(0, "TestDevice", c.io == 0 ? "In0" : "In1", c.ioState), kMcOk);
        HMCSIG axisSig = 0;
        int32_t state = -1;
        ASSERT_EQ(api().mcSignalGetHandle(0, c.axisSignal, &axisSig), kMcOk);
        // The derived axis limit is read synchronously right after the device change.
        ASSERT_EQ(api().mcSignalGetState(axisSig, &state), kMcOk);
        EXPECT_EQ(state, 1);
        EXPECT_TRUE(WaitForMessage("async 0 1018 " + std::to_string(c.axisSignal) + " 1"))
            << Messages();
        // Returning the input to its other state clears the axis limit, with a matching message
        // carrying 0.
        ASSERT_EQ(api().mcIoSetState(io, 1 - c.ioState), kMcOk);
        EXPECT_TRUE(WaitForMessage("async 0 1018 " + std::to_string(c.axisSignal) + " 0"));
    }
}

TEST_F(MachineModelConcurrencyTest, HomingAsksTheMotionDeviceForOneAxisAtATimeInHomeOrder) {
    StartMotionDevice();
    const int32_t order[3] = {3, 1, 2}; // Y first, then Z, then X
    for (int32_t a = 0; a < 3; ++a) {
        McAxisInfo info{};
        ASSERT_EQ(api().mcAxisGetInfoStruct(0, a, &info), kMcOk);
        info.homeOrder = order[a];
        ASSERT_EQ(api().mcAxisSetInfoStruct(0, a, &info), kMcOk);
    }
    Messages(true);
    ASSERT_EQ(sim().Home(0, -1, 5000), kMcOk);
    std::string homes;
    const std::string all = Messages();
    // Each home request is a line starting with "async 0 1010 ". That prefix is 13 characters
    // long, so at + 13 is the single-digit axis number.
    for (size_t at = all.find("async 0 1010 "); at != std::string::npos;
         at = all.find("async 0 1010 ", at + 1))
        homes += all[at + 13];
    // The home orders 3, 1, 2 for axes 0, 1, 2 ask for Y, Z and X in turn.
    EXPECT_EQ(homes, "120");
    int32_t axes[8];
    // Homing reports its order into 8 slots. Y comes first, and -1 marks that there is no fourth
    // axis.
    ASSERT_EQ(sim().HomedOrder(0, axes, 8), kMcOk);
    EXPECT_EQ(axes[0], 1);
    EXPECT_EQ(axes[3], -1);

    // An axis whose device reports failure ends the cycle with an error.
    McAxisInfo f{};
    // Axis 5 is enabled here so that it takes part in homing.
    ASSERT_EQ(api().mcAxisGetInfoStruct(0, 5, &f), kMcOk);
    f.enabled = 1;
    ASSERT_EQ(api().mcAxisSetInfoStruct(0, 5, &f), kMcOk);
    EXPECT_NE(sim().Home(0, 5, 5000), kMcOk);
    // An answer nobody asked for is refused.
    EXPECT_EQ(api().mcAxisHomeCompleteWithStatus(0, 1, 1), kMcNotNow);
}

TEST_F(MachineModelConcurrencyTest, EnableAndConfigurationReachThePluginsOnTheCallersThread) {
    ASSERT_EQ(api().mcCntlEnable(0, 0), kMcOk);
    ASSERT_EQ(api().mcCntlEnable(0, 0), kMcOk); // no change, no message
    ASSERT_EQ(api().mcCntlEnable(0, 1), kMcOk);
    ASSERT_EQ(api().mcCntlConfigStart(0), kMcOk);
    ASSERT_EQ(api().mcCntlConfigStop(0), kMcOk);
    // Synchronous: recorded before the calls returned. The asynchronous
    // "Machine Enabled" signal changes may come between them.
    std::string sync;
    const std::string all = Messages();
    // Splits the record at newlines and keeps only the lines beginning with "sync ".
    for (size_t at = 0, end = 0; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
        if (all.compare(at, 5, "sync ") == 0)
            sync += all.substr(at, end + 1 - at);
    }
    // The repeated disable produced no second 1008 line. The enable follows, then config start and
    // stop in call order.
    EXPECT_EQ(sync, "sync 0 1008 0 0\nsync 0 1008 1 0\nsync 0 1004 0 0\nsync 0 1003 0 0\n");
    int32_t enabled = 0;
    ASSERT_EQ(api().mcCntlIsEnabled(0, &enabled), kMcOk);
    EXPECT_EQ(enabled, 1);
}

TEST_F(MachineModelConcurrencyTest, HostCallsRefuseWhatDoesNotExist) {
    double value = 0.0;
    McMotorInfo motor{};
    McSignalInfo signal{};
    HMCSIG sig = 0;
    int32_t state = 0;
    struct Case {
        const char* what;
        int32_t got;
        int32_t want;
    };
    // Each call runs while the array is built, in the listed order, and its result is checked
    // afterwards.
    const Case cases[] = {
        {"motor 8 record", api().mcMotorGetInfoStruct(0, 8, &motor), kMcMotorNotFound},
        {"motor -1 record", api().mcMotorGetInfoStruct(0, -1, &motor), kMcMotorNotFound},
        {"motor 8 position", api().mcMotionSetPos(0, 8, 1.0), kMcMotorNotFound},
        {"motor 9 still", api().mcMotionSetStill(0, 9), kMcMotorNotFound},
        {"motor 8 register", api().mcMotorRegister(0, 8), kMcMotorNotFound},
        {"axis 12", api().mcAxisGetPos(0, 12, &value), kMcAxisNotFound},
        {"signal 500", api().mcSignalGetHandle(0, 500, &sig), kMcSignalNotFound},
        {"signal 1170", api().mcSignalGetHandle(0, 1170, &sig), kMcSignalNotFound},
        {"forged signal handle", api().mcSignalGetInfoStruct(0x12345, &signal), kMcSignalNotFound},
        {"I/O handle 0", api().mcIoGetState(0, &state), kMcIoNotFound},
        {"register handle 7", api().mcRegGetValueLong(7, &state), kMcRegisterNotFound},
        {"unknown register", api().mcRegGetHandle(0, "core/inst/Nothing", &sig),
         kMcRegisterNotFound},
        {"instance 6", api().mcAxisGetPos(6, 0, &value), kMcInvalidInstance},
        {"plug-in 77", api().mcPluginGetEnabled(77, &state), kMcPluginNotFound},
        {"NaN position", api().mcMotionSetPos(0, 0, std::nan("")), kMcInvalidParameter},
        {"NaN sensor RPM", api().mcSpindleSetSensorRPM(0, std::nan("")), kMcInvalidParameter},
        {"spindle range 20", api().mcSpindleGetMaxRPM(0, 20, &value), kMcInvalidParameter},
        {"cycle time 0", api().mcMotionSetCycleTime(0, 0.0), kMcInvalidParameter},
        {"planner without a motion device", api().mcMotionCyclePlannerEx(0, nullptr),
         kMcInvalidArg},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    McPlannerSample s{};
    // With a valid pointer the call returns kMcNotNow, while the null-pointer case above returns
    // kMcInvalidArg, so the argument check comes first.
    EXPECT_EQ(api().mcMotionCyclePlannerEx(0, &s), kMcNotNow); // the host's own clock runs
}

TEST_F(MachineModelConcurrencyTest, InstanceHandlesCarryTheNumberAndWorkEverywhere) {
    // Build strings decide whether instance handles are available. "3264" grants them and "3263"
    // refuses them.
    sim().SetBuild("3264");
    MINSTANCE handle = 0;
    ASSERT_EQ(api().mcCntlGetInstanceHandle(3, "test", &handle), kMcOk);
    // The low byte carries the instance number, but the handle is not the plain number.
    EXPECT_EQ(handle & 0xFF, 3);
    EXPECT_NE(handle, 3);
    int32_t enabled = -1;
    EXPECT_EQ(api().mcCntlIsEnabled(handle, &enabled), kMcOk);
    HMCSIG sig = 0;
    EXPECT_EQ(api().mcSignalGetHandle(handle, kSigEStop, &sig), kMcOk);
    // Keeping the handle's upper bits and swapping in instance 6 is refused.
    EXPECT_EQ(api().mcCntlIsEnabled((handle & ~0xFF) | 6, &enabled), kMcInvalidInstance);
    sim().SetBuild("3263");
    EXPECT_EQ(api().mcCntlGetInstanceHandle(3, "test", &handle), kMcNotImplemented);
    // The core stays loaded for the whole suite, so the build string is set to "4809" before the
    // test ends.
    sim().SetBuild("4809");
}

TEST_F(MachineModelConcurrencyTest, RecordsWrittenToTheProfileAreReadBackAfterARestart) {
    McMotorInfo motor{};
    ASSERT_EQ(api().mcMotorGetInfoStruct(0, 3, &motor), kMcOk);
    // Distinct values for motor 3 and axis 3, so that reading them back proves they came from the
    // profile.
    motor.countsPerUnit = 2540.5;
    motor.maxVelocity = 12345.0;
    motor.reverse = 1;
    ASSERT_EQ(api().mcMotorSetInfoStruct(0, 3, &motor), kMcOk);
    McAxisInfo axis{};
    ASSERT_EQ(api().mcAxisGetInfoStruct(0, 3, &axis), kMcOk);
    axis.enabled = 1;
    axis.motors[0] = 3;
    axis.homeOffset = -1.25;
    ASSERT_EQ(api().mcAxisSetInfoStruct(0, 3, &axis), kMcOk);

    sim().ResetMachine(); // the host forgets everything but its profile
    char dir[1024] = "";
    ASSERT_EQ(api().mcCntlGetMachDir(0, dir, sizeof dir), kMcOk);
    // The written counts per unit is present in the profile file's text.
    EXPECT_NE(
        ReadFile(std::string(dir) + "/Profiles/Default/Machine.ini").find("CountsPerUnit=2540.5"),
        std::string::npos);
    McMotorInfo readMotor{};
    McAxisInfo readAxis{};
    ASSERT_EQ(api().mcMotorGetInfoStruct(0, 3, &readMotor), kMcOk);
    ASSERT_EQ(api().mcAxisGetInfoStruct(0, 3, &readAxis), kMcOk);
    EXPECT_EQ(readMotor.countsPerUnit, 2540.5);
    EXPECT_EQ(readMotor.maxVelocity, 12345.0);
    EXPECT_EQ(readMotor.reverse, 1);
    // The motor's axis was never set directly. It follows from axis 3 listing motor 3 as its first
    // motor.
    EXPECT_EQ(readMotor.axis, 3);
    EXPECT_EQ(readAxis.motors[0], 3);
    EXPECT_EQ(readAxis.homeOffset, -1.25);
    // Axis 3 reads back with the name "A".
    EXPECT_STREQ(readAxis.name, "A");
}

} // namespace
