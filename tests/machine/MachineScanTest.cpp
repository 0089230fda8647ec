// The host's motors and axes checked against the board: the configuration
// packet's motor fields at their offsets (step/dir mode 8 + m, step polarity
// 12 + m, direction polarity 16 + m, pulse width 20 + m, acceleration
// 24 + 4m), and the problems that keep the machine from being enabled.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ConfigPacket.h"
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "Protocol.h"
#include "HostTree.h"
#include "MachineScans.h"
#include "TempDir.h"

namespace {

// Fixture shared by every test below. It records each box the scans show in a file of its own
// scratch directory, and it resets the simulated machine to known motors and axes, so no test sees
// another's profile.
class MachineScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = &HostTree::Get();
        vexlLog::Open(LOG_ALL, LOGDEV_MACHLOG, 0);
        // Each box is answered "ok" so the scans never wait. VEXL_BOX_RECORD must point at the
        // scratch file before any scan runs, or Boxes() has nothing to read.
        setenv("VEXL_BOX_ANSWERS", "ok", 1);
        boxFile = scratch / "boxes.txt";
        setenv("VEXL_BOX_RECORD", boxFile.c_str(), 1);
        tree->Core().sim.ResetMachine();
        // The core keeps what a test set in its profile: start from the
        // out-of-the-box machine (X, Y, Z on motors 0..2, motor 3 spare).
        for (int m = 0; m < 4; ++m) {
            McMotorInfo info = Motor(m);
            info.countsPerUnit = 1000;
            info.maxVelocity = 40000;
            info.maxAccel = 400000;
            info.reverse = 0;
            info.enabled = 1;
            SetMotor(m, info);
        }
        for (int a = 0; a < 3; ++a) {
            McAxisInfo axis{};
            ASSERT_EQ(tree->Core().api.mcAxisGetInfoStruct(0, a, &axis), 0);
            // Axis a gets motor a as its master in slot 0 and no other motor (-1). X, Y and Z thus
            // get motors 0..2, and axis A gets none.
            for (int slot = 0; slot < kMcAxisMotorSlots; ++slot)
                axis.motors[slot] = slot == 0 ? a : -1;
            // homeOrder a + 1 makes every axis a homing axis. The gantry test depends on this,
            // because an axis with homeOrder 0 is not compared.
            axis.homeOrder = a + 1;
            axis.homeInPlace = 0;
            ASSERT_EQ(tree->Core().api.mcAxisSetInfoStruct(0, a, &axis), 0);
        }
    }
    void TearDown() override {
        vexlLog::Close();
        unsetenv("VEXL_BOX_RECORD");
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT needs a void function. On a failed read
    // the zeroed struct is returned.
    McMotorInfo Motor(int m) {
        McMotorInfo info{};
        EXPECT_EQ(tree->Core().api.mcMotorGetInfoStruct(0, m, &info), 0);
        return info;
    }
    // An ASSERT failure here only leaves this helper; the calling test goes on and reports the
    // failure at its end.
    void SetMotor(int m, const McMotorInfo& info) {
        ASSERT_EQ(tree->Core().api.mcMotorSetInfoStruct(0, m, &info), 0);
    }
    std::string Boxes() { return ReadFile(boxFile); }

    HostTree* tree = nullptr;
    TempDir scratch;
    std::string boxFile;
};

// Worked offsets: acceleration of motor m sits at 24 + 4m. Motor 0 gives 400000 at 24, motor 1
// gives 123456.9 truncated to 123456 at 28, and motor 3 is disabled and gets 20000 at 36.
TEST_F(MachineScanTest, TheMotorFieldsLandAtTheirOffsets) {
    McMotorInfo m1 = Motor(1);
    m1.reverse = 1;
    m1.maxAccel = 123456.9;
    SetMotor(1, m1);
    McMotorInfo m2 = Motor(2);
    m2.maxVelocity = 25000;  // the most a 20 us pulse allows
    SetMotor(2, m2);
    McMotorInfo m3 = Motor(3);
    m3.enabled = 0;
    m3.maxAccel = 0;
    SetMotor(3, m3);
    MotorOutputSettings settings;
    settings.stepDirMode = {1, 2, 0, 1};
    settings.stepPolarity = {0, 7, 0, 1};
    settings.pulseWidthUs = {5, 10, 20, 5};
    ConfigPacket cfg;
    // ScanMotorCfg returns true when it found a problem, so false means the settings were
    // accepted.
    EXPECT_FALSE(ScanMotorCfg(0, 0, settings, cfg));
    const auto& b = cfg.Bytes();
    EXPECT_EQ((std::array<int, 4>{b[8], b[9], b[10], b[11]}), (std::array<int, 4>{1, 2, 0, 1}));
    // Byte 13 shows that the step polarity of 7 given for motor 1 is stored as 1.
    EXPECT_EQ((std::array<int, 4>{b[12], b[13], b[14], b[15]}), (std::array<int, 4>{0, 1, 0, 1}));
    // The direction polarity comes from the host's reverse flag, not from the settings: only motor
    // 1 was reversed.
    EXPECT_EQ((std::array<int, 4>{b[16], b[17], b[18], b[19]}), (std::array<int, 4>{0, 1, 0, 0}));
    EXPECT_EQ((std::array<int, 4>{b[20], b[21], b[22], b[23]}), (std::array<int, 4>{5, 10, 20, 5}));
    EXPECT_EQ(proto::GetI32(b.data() + 28), 123456) << "truncated";
    EXPECT_EQ(proto::GetI32(b.data() + 36), 20000) << "a disabled motor gets 20000";
    EXPECT_EQ(proto::GetI32(b.data() + 24), 400000);
}

struct RateCase {
    int width;
    double maxVel;
    double accel;
    bool error;
    const char* box;  // a phrase of the box shown, "" for none
};

// Runs the fixture once per RateCase row of the table below.
class MotorLimits : public MachineScanTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(MotorLimits, AtTheLimitPassesJustOverFails) {
    const RateCase& c = GetParam();
    McMotorInfo m0 = Motor(0);
    m0.maxVelocity = c.maxVel;
    m0.maxAccel = c.accel;
    SetMotor(0, m0);
    MotorOutputSettings settings;
    settings.pulseWidthUs = {c.width, 5, 5, 5};
    ConfigPacket cfg;
    EXPECT_EQ(ScanMotorCfg(0, 0, settings, cfg), c.error);
    // An empty phrase means the scan must record no box at all, not merely no matching one.
    if (*c.box == '\0')
        EXPECT_EQ(Boxes(), "");
    else
        EXPECT_NE(Boxes().find(c.box), std::string::npos) << Boxes();
}

// The rate limits in the table fit 500000 / width steps/s: 5 us allows 100000, 10 us allows 50000
// and 20 us allows 25000. The value at the limit passes and anything just above it fails. An
// acceleration of 0 and a negative one fail with different texts.
INSTANTIATE_TEST_SUITE_P(
    Table, MotorLimits,
    ::testing::Values(RateCase{5, 100000, 1000, false, ""},
                      RateCase{5, 100000.001, 1000, true, "is higher than we"},
                      RateCase{10, 50000, 1000, false, ""},
                      RateCase{10, 50001, 1000, true, "step pulse width of 10 microseconds"},
                      RateCase{20, 25000, 1000, false, ""},
                      RateCase{20, 25000.5, 1000, true, "max step rate of 25000 steps/sec"},
                      RateCase{5, 1000, 0, true, "acceleration is set to 0, and this is not valid"},
                      RateCase{5, 1000, -5, true, "The acceleration must be greater than zero"}));

// Motor 1 is Y's master. Disabling it makes the scan report an error and mark Y invalid, while X
// keeps its single master motor.
TEST_F(MachineScanTest, ADisabledMotorInAnAxisIsAnError) {
    McMotorInfo m1 = Motor(1);
    m1.enabled = 0;
    SetMotor(1, m1);
    DidazIraDevice device;
    std::array<vexAxisInfo, kMcMaxAxes> axes;
    EXPECT_TRUE(ScanAxisConfig(0, device, axes));
    EXPECT_NE(Boxes().find("Motor #1 is assigned to the 'Y' axis as the master motor."),
              std::string::npos) << Boxes();
    EXPECT_EQ(axes[1].valid, 0);
    EXPECT_EQ(axes[0].valid, 1);
    EXPECT_EQ(axes[0].motorCount, 1);
    EXPECT_EQ(axes[0].RoleName(0), "Master");
    EXPECT_EQ(axes[3].valid, 0) << "axis A is disabled in the host, and that is fine";
}

// Motor 3 becomes X's slave in slot 1. Because SetUp gave every motor the same tuning, the first
// scan passes; a maxVelocity one higher then makes it fail.
TEST_F(MachineScanTest, AGantrySlaveMustMatchItsHomeableMaster) {
    McAxisInfo x{};
    ASSERT_EQ(tree->Core().api.mcAxisGetInfoStruct(0, 0, &x), 0);
    x.motors[1] = 3;
    ASSERT_EQ(tree->Core().api.mcAxisSetInfoStruct(0, 0, &x), 0);
    DidazIraDevice device;
    std::array<vexAxisInfo, kMcMaxAxes> axes;
    EXPECT_FALSE(ScanAxisConfig(0, device, axes)) << "equal tuning";
    EXPECT_EQ(axes[0].motorCount, 2);
    EXPECT_EQ(axes[0].RoleName(1), "Slave 1");
    McMotorInfo m3 = Motor(3);
    m3.maxVelocity += 1;
    SetMotor(3, m3);
    EXPECT_TRUE(ScanAxisConfig(0, device, axes));
    EXPECT_NE(Boxes().find("The X axis slave motor 'Slave 1' (Motor3) has a different configuration"),
              std::string::npos) << Boxes();
    // An axis that does not home is not compared.
    x.homeOrder = 0;
    ASSERT_EQ(tree->Core().api.mcAxisSetInfoStruct(0, 0, &x), 0);
    EXPECT_FALSE(ScanAxisConfig(0, device, axes));
}

// SetFeature runs first so the test proves that Reset clears it. The loop below would count any
// byte the feature left set.
TEST(ConfigPacketReset, TheBoardsDefaults) {
    ConfigPacket cfg;
    cfg.SetFeature(0x82, true);
    cfg.Reset();
    const auto& b = cfg.Bytes();
    ASSERT_EQ(b.size(), 76u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "CFG ");
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(b[8 + m], 1);
        EXPECT_EQ(b[20 + m], 5);
    }
    EXPECT_EQ(proto::GetU32(b.data() + 44), 100u);
    EXPECT_EQ(proto::GetU32(b.data() + 56), 12500u);
    EXPECT_EQ(proto::GetU16(b.data() + 64), 1000);
    EXPECT_EQ(proto::GetU16(b.data() + 66), 50);
    // Counts the nonzero bytes from 4 to 75 that lie outside the five fields checked above; Reset
    // must leave all of them zero.
    int others = 0;
    for (size_t i = 4; i < 76; ++i) {
        const bool known = (i >= 8 && i < 12) || (i >= 20 && i < 24) || (i >= 44 && i < 48) ||
                           (i >= 56 && i < 60) || (i >= 64 && i < 68);
        if (!known)
            others += b[i] != 0;
    }
    EXPECT_EQ(others, 0);
}

}  // namespace
