// The spindle and the encoder against a scripted board: the speed a change
// sends (clamp, minimum duty, stopped), SPND and EPOS at their offsets, the
// CFG's spindle and encoder bytes per setting, the RPM source checks, the
// estimate, the encoder edits per mode and the threading window.
#include "MotionFixture.h"

#include "DeviceTypes.h"
#include "EncoderControl.h"
#include "SpindleControl.h"

namespace {

// Fixture for the spindle and encoder tests. Configure and StatusWith drive the scripted board,
// and CfgByte, CfgU32 and Spnd read back what the device built or sent. Each reader reads the CFG
// bytes the last scan wrote, whether or not the board accepted them.
class SpindleEncoderTest : public MotionTest {
protected:
    // The CFG as a scan builds it and the board is sent it.
    void Configure(SpindleSettings s, int deviceType = kModelVexl168) {
        // The reset comes before both scans. The update then sends what they wrote, and the ASSERT
        // ends the test if the board refuses that CFG.
        device->Config_Reset();
        ScanSpindleConfig(0, 0, deviceType, s, *device);
        ScanSpindleRPMConfig(0, deviceType, 1, s, *device);
        ASSERT_EQ(device->Config_Update(), 0);
    }
    uint8_t CfgByte(size_t offset) { return device->Config().Bytes()[offset]; }
    uint32_t CfgU32(size_t offset) { return proto::GetU32(device->Config().Bytes().data() + offset); }
    // SPND requests: (value at 4, RPM at 8).
    std::vector<std::pair<uint32_t, float>> Spnd() {
        std::vector<std::pair<uint32_t, float>> out;
        for (const Bytes& p : SentWithCode(proto::kSPND)) {
            EXPECT_EQ(p.size(), 12u);
            out.emplace_back(proto::GetU32(p.data() + 4), proto::GetF32(p.data() + 8));
        }
        return out;
    }
    // The state also marks the machine enabled and reports 1024 free queue entries. The poll at
    // the end makes GetStatus return exactly these values.
    void StatusWith(uint32_t spindleValue, float rpm = 0.0f, int32_t encoder = 0) {
        boardsim::MachineState m;
        m.spindleValue = spindleValue;
        m.spindleRpm = rpm;
        m.encoder = encoder;
        m.enabled = true;
        m.motion.freeOverride = 1024;
        transport->SetMachine(m);
        ASSERT_TRUE(device->pgdUpdate());
    }
};

// Speed mode 1 is PWM in every case below. The default 5% minimum duty is what lifts 600 RPM to
// 1200 against a 24000 maximum.
SpindleSettings Pwm(int pin = 1, int minDuty = 5) {
    SpindleSettings s;
    s.speedMode = 1;
    s.pin = pin;
    s.pwmMinDutyCycle = minDuty;
    return s;
}

// Worked cases: 600 is below 5% of 24000 (1200), so it is raised with one warning. 30000 is held
// at 24000. A stopped spindle plans 0 RPM. Default settings, with no speed control, pass 30000
// through unclamped.
TEST_F(SpindleEncoderTest, TheSpeedPlanClampsRaisesAndStops) {
    struct Case {
        bool running;
        double commanded, max;
        SpindleSettings settings;
        double rpm;
        const char* warning;
    };
    SpindleSettings none;
    const std::vector<Case> cases = {
        {true, 12000, 24000, Pwm(), 12000, nullptr},
        {true, 600, 24000, Pwm(), 1200, "Spindle speed 600 RPM bumped to min PWM duty cycle (5%, 1200 RPM)"},
        {true, 0, 24000, Pwm(), 0, nullptr},
        {true, 30000, 24000, Pwm(), 24000, "Spindle speed 30000 reset to max 24000 RPM"},
        {false, 12000, 24000, Pwm(), 0, nullptr},
        {true, 30000, 24000, none, 30000, nullptr},
    };
    for (const Case& c : cases) {
        const SpindleSpeedPlan plan = PlanSpindleSpeed(c.running, c.commanded, c.max, c.settings);
        EXPECT_EQ(plan.rpm, c.rpm) << c.commanded;
        EXPECT_TRUE(plan.failText.empty());
        if (c.warning != nullptr) {
            ASSERT_EQ(plan.warnings.size(), 1u);
            EXPECT_EQ(plan.warnings[0], c.warning);
        } else {
            EXPECT_TRUE(plan.warnings.empty());
        }
    }
    // A zero maximum fails with both a user text and a short reason, and is not treated as a
    // clamp.
    const SpindleSpeedPlan zero = PlanSpindleSpeed(true, 100, 0, Pwm());
    EXPECT_EQ(zero.failText, "Spindle max RPM is zero, cannot run spindle");
    EXPECT_EQ(zero.failReason, "Spindle max RPM=0");
}

// The value at 4 scales with RPM over the maximum. With PWM, 12000 of 24000 gives 512 of 1024. In
// pulse mode with a 1000 Hz maximum, a quarter of it gives 250000. Pin 0 sends value 0 but keeps
// the RPM.
TEST_F(SpindleEncoderTest, SpndCarriesTheOutputValueAndTheRpm) {
    Configure(Pwm());
    ASSERT_EQ(device->Spindle_SetSpeed(12000, 24000), 0);
    ASSERT_EQ(device->Spindle_SetSpeed(24000, 24000), 0);
    SpindleSettings pulse;
    pulse.speedMode = 2;
    pulse.pin = 5;
    pulse.maxPulseFreq = 1000;
    Configure(pulse);
    ASSERT_EQ(device->Spindle_SetSpeed(6000, 24000), 0);
    SpindleSettings off;
    off.speedMode = 1;
    off.pin = 0;
    Configure(off);
    ASSERT_EQ(device->Spindle_SetSpeed(6000, 24000), 0);
    const std::vector<std::pair<uint32_t, float>> expected = {
        {512, 12000.0f}, {1024, 24000.0f}, {250000, 6000.0f}, {0, 6000.0f}};
    EXPECT_EQ(Spnd(), expected);
    // The first four bytes carry the packet code as ASCII text.
    const Bytes first = SentWithCode(proto::kSPND)[0];
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "SPND");
}

// A configuration the board refused leaves it with the output it had: the
// speed and the estimate go on from that, not from the refused packet.
TEST_F(SpindleEncoderTest, ARefusedConfigurationKeepsTheOutputTheBoardHas) {
    SpindleSettings pulse;
    pulse.speedMode = 2;
    pulse.pin = 5;
    pulse.maxPulseFreq = 1000;
    Configure(pulse);
    SpindleSettings pwm = Pwm();
    device->Config_Reset();
    ScanSpindleConfig(0, 0, kModelVexl168, pwm, *device);
    // The key pairs a packet code with a count. Here the CFG that follows the one Configure sent
    // is answered with error 3, so the device keeps pulse mode.
    refusals[{proto::kCFG, 2}] = 3;
    ASSERT_NE(device->Config_Update(), 0);
    // Still pulse mode: 6000 of 24000 is again 250000, not a PWM value.
    ASSERT_EQ(device->Spindle_SetSpeed(6000, 24000), 0);
    EXPECT_EQ(Spnd(), (std::vector<std::pair<uint32_t, float>>{{250000, 6000.0f}}));
    StatusWith(500000);
    // 500000 out of the 1000000 that the 1000 Hz maximum scales to is half of 24000, giving 12000.
    EXPECT_DOUBLE_EQ(device->EstimatedSpindleRpm(device->GetStatus()), 12000.0);
    // Taken the next time: PWM from then on.
    ASSERT_EQ(device->Config_Update(), 0);
    ASSERT_EQ(device->Spindle_SetSpeed(6000, 24000), 0);
    EXPECT_EQ(Spnd().back(), (std::pair<uint32_t, float>{256, 6000.0f}));
}

// Bad input (zero maximum, over the maximum, negative) returns 1 and sends no SPND. Board answers
// are then mapped: 13 stays 13, 3 becomes 1, and 9 becomes 12.
TEST_F(SpindleEncoderTest, SpindleSpeedRefusals) {
    Configure(Pwm());
    EXPECT_EQ(device->Spindle_SetSpeed(100, 0), 1);
    EXPECT_EQ(device->Spindle_SetSpeed(30000, 24000), 1);
    EXPECT_EQ(device->Spindle_SetSpeed(-1, 24000), 1);
    EXPECT_TRUE(Spnd().empty());
    refusals[{proto::kSPND, 1}] = 13;
    EXPECT_EQ(device->Spindle_SetSpeed(100, 24000), 13);
    refusals[{proto::kSPND, 2}] = 3;
    EXPECT_EQ(device->Spindle_SetSpeed(100, 24000), 1);
    refusals[{proto::kSPND, 3}] = 9;
    EXPECT_EQ(device->Spindle_SetSpeed(100, 24000), 12);
}

// In these cases byte 41 carries the pin in its low bits, plus 0x80 in pulse mode. Byte 42 is 1
// only for the pulse case with polarity 0. The PWM frequency is at 44.
TEST_F(SpindleEncoderTest, TheConfigurationPacketsSpindleBytes) {
    struct Case {
        const char* name;
        SpindleSettings settings;
        int deviceType;
        uint8_t byte41, byte42;
        uint32_t pwmHz;
        int pinAfter;
    };
    // With PWM on pin 3, the frequency is forced to 50 Hz on one model. On the other model the pin
    // is set to 0 and a box explains why.
    SpindleSettings vexl385 = Pwm(3);
    vexl385.pwmFreq = 20000;
    SpindleSettings pulse;
    pulse.speedMode = 2;
    pulse.pin = 2;
    pulse.pwmPolarity = 0;
    SpindleSettings none;
    none.pin = 4;
    const std::vector<Case> cases = {
        {"PWM on pin 1", Pwm(1), kModelVexl168, 0x01, 0, 100, 1},
        {"VEXL-385 forces 50 Hz", vexl385, kModelVexl168, 0x03, 0, 50, 3},
        {"VEXL-385 on a VEXL-170 is turned off", vexl385, kModelVexl170, 0x00, 0, 20000, 0},
        {"pulse frequency, polarity 0", pulse, kModelVexl168, 0x82, 1, 0, 2},
        {"no speed control", none, kModelVexl168, 0x00, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpindleSettings s = c.settings;
        device->Config_Reset();
        ScanSpindleConfig(0, 0, c.deviceType, s, *device);
        EXPECT_EQ(CfgByte(41), c.byte41);
        EXPECT_EQ(CfgByte(42), c.byte42);
        EXPECT_EQ(CfgU32(44), c.pwmHz);
        EXPECT_EQ(s.pin, c.pinAfter);
        // The host's range takes 1 s to speed up and to stop by default.
        const uint32_t ramp = c.settings.speedMode == 0 ? 0 : 1000;
        EXPECT_EQ(CfgU32(48), ramp);
        EXPECT_EQ(CfgU32(52), ramp);
    }
    // The literal holds a backslash followed by n, so the box text is matched with that escape as
    // written, not with a newline.
    EXPECT_NE(Boxes().find("current device (VEXL-170) does not\\nsupport this option."),
              std::string::npos);
}

// Three settings make the scan return an error: estimate with no output pin, index with the index
// role unmapped, and encoder with encoder mode 0. A model without an encoder, or an RPM mode past
// the range, resets the mode to 0 quietly.
TEST_F(SpindleEncoderTest, TheRpmSourceAndItsConfigurationErrors) {
    struct Case {
        const char* name;
        int rpmMode, pin, encoderMode, deviceType;
        bool indexMapped;
        bool error;
        int source, rpmModeAfter;
    };
    const std::vector<Case> cases = {
        {"echo", 1, 1, 0, kModelVexl168, false, false, 0, 1},
        {"estimate needs an output", 2, 0, 0, kModelVexl168, false, true, 0, 2},
        {"estimate", 2, 1, 0, kModelVexl168, false, false, 0, 2},
        {"index", 3, 1, 0, kModelVexl168, true, false, 1, 3},
        {"index not mapped", 3, 1, 0, kModelVexl168, false, true, 0, 3},
        {"encoder", 4, 1, 2, kModelVexl168, false, false, 2, 4},
        {"encoder off", 4, 1, 0, kModelVexl168, false, true, 0, 4},
        {"no encoder on this model", 4, 1, 1, kModelVexl151, false, false, 0, 0},
        {"mode out of range", 7, 1, 0, kModelVexl168, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->Config_Reset();
        // The index role is set or cleared before each scan, since the index source checks this
        // map.
        device->IOSignalMap_SetRole(proto::map::kRoleIndex, c.indexMapped ? 0x40 : 0, true);
        SpindleSettings s = Pwm(c.pin);
        s.rpmMode = c.rpmMode;
        s.encoderMode = c.encoderMode;
        EXPECT_EQ(ScanSpindleRPMConfig(0, c.deviceType, 1, s, *device), c.error);
        // Bits 3 and 4 of byte 41 select the source: 0 for echo or estimate, 1 for index, 2 for
        // encoder.
        EXPECT_EQ((CfgByte(41) >> 3) & 3, c.source);
        EXPECT_EQ(s.rpmMode, c.rpmModeAfter);
    }
}

// The estimate is taken from the output value in the status, not from the speed commanded. 12000
// is asked for, but a reported 256 of 1024 estimates 6000.
TEST_F(SpindleEncoderTest, TheEstimateFollowsTheOutputValue) {
    Configure(Pwm());
    ASSERT_EQ(device->Spindle_SetSpeed(12000, 24000), 0);
    StatusWith(256);
    EXPECT_DOUBLE_EQ(device->EstimatedSpindleRpm(device->GetStatus()), 6000.0);
    SpindleSettings pulse;
    pulse.speedMode = 2;
    pulse.pin = 5;
    pulse.maxPulseFreq = 1000;
    Configure(pulse);
    StatusWith(500000);  // 500 Hz of 1000 Hz
    EXPECT_DOUBLE_EQ(device->EstimatedSpindleRpm(device->GetStatus()), 12000.0);
    // A pulse maximum of 0 leaves nothing to scale by: no estimate, no
    // division by zero.
    pulse.maxPulseFreq = 0;
    Configure(pulse);
    // The status still reports 500000, so only the zero maximum can make this result 0.
    EXPECT_EQ(device->EstimatedSpindleRpm(device->GetStatus()), 0.0);
}

// Every mode writes the 250 line count at 72, including modes that return an error. Mode 9 is out
// of range and is reset to 0 without an error.
TEST_F(SpindleEncoderTest, TheConfigurationPacketsEncoderBytes) {
    struct Case {
        int mode;
        int reversed, tachActiveLow;
        bool indexMapped;
        uint8_t byte43;
        bool error;
        int modeAfter;
    };
    const std::vector<Case> cases = {
        {0, 1, 1, false, 0x00, false, 0},  {1, 1, 0, false, 0x11, false, 1},
        {2, 0, 1, true, 0x05, false, 2},   {2, 0, 0, false, 0x05, true, 2},
        {3, 1, 0, false, 0x02, false, 3},  {3, 0, 1, false, 0x12, false, 3},
        {4, 0, 0, true, 0x02, false, 4},   {4, 0, 0, false, 0x02, true, 4},
        {5, 0, 0, false, 0x09, false, 5},  {6, 0, 0, true, 0x0A, false, 6},
        {9, 0, 0, false, 0x00, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        device->Config_Reset();
        device->IOSignalMap_SetRole(proto::map::kRoleIndex, c.indexMapped ? 0x40 : 0, true);
        EncoderSettings s;
        s.mode = c.mode;
        s.reversed = c.reversed;
        s.tachActiveLow = c.tachActiveLow;
        s.lineCount = 250;
        EXPECT_EQ(ScanEncoderCfg(0, s, *device), c.error);
        EXPECT_EQ(CfgByte(43), c.byte43);
        EXPECT_EQ(proto::GetU16(device->Config().Bytes().data() + 72), 250);
        EXPECT_EQ(s.mode, c.modeAfter);
    }
    EXPECT_NE(Boxes().find("configured to use a synthetic (i.e.\\nimaginary) INDEX"), std::string::npos);
}

// Modes 0, 2, 4 and 7 refuse every edit. Modes 1, 3, 5 and 6 refuse an edit only when the encoder
// is mapped and the machine is on.
TEST_F(SpindleEncoderTest, WhichEncoderEditsAreTaken) {
    using E = EncoderEdit;
    for (int mode : {0, 2, 4, 7})
        for (bool mapped : {false, true})
            for (bool machineOn : {false, true})
                EXPECT_EQ(DecideEncoderEdit(mode, mapped, machineOn), E::RefuseMode) << mode;
    for (int mode : {1, 3, 5, 6}) {
        EXPECT_EQ(DecideEncoderEdit(mode, false, true), E::Accept) << mode;
        EXPECT_EQ(DecideEncoderEdit(mode, true, false), E::Accept) << mode;
        EXPECT_EQ(DecideEncoderEdit(mode, true, true), E::RefuseMappedToMpg) << mode;
    }
}

// The device and both registers are registered before the encoder is built, because the encoder is
// given the two handles. Both registers start at 0 so that the first mirror is visible.
class EncoderRegisterTest : public SpindleEncoderTest {
protected:
    void SetUp() override {
        SpindleEncoderTest::SetUp();
        HMCDEV dev = 0;
        ASSERT_EQ(mcDeviceRegister(0, 0, "EncoderTest", "encoder test", 0, &dev), kMcOk);
        ASSERT_EQ(mcRegRegister(dev, "Encoder&MPG", "mpg", 0, &mpg), kMcOk);
        ASSERT_EQ(mcRegRegister(dev, "EncoderDRO", "dro", 0, &dro), kMcOk);
        mcRegSetValueLong(mpg, 0);
        mcRegSetValueLong(dro, 0);
        // The fixture itself serves as the host the encoder reports to.
        encoder = std::make_unique<vexlEncoder>(0, 0, *device, static_cast<MotionHost&>(*this),
                                                mpg, dro);
    }
    int32_t Reg(HMCREG r) {
        int32_t v = 0;
        mcRegGetValueLong(r, &v);
        return v;
    }
    HMCREG mpg = 0, dro = 0;
    std::unique_ptr<vexlEncoder> encoder;
};

TEST_F(EncoderRegisterTest, TheBoardsCountIsMirroredAndAnEditIsSentOrOverwritten) {
    StatusWith(0, 0.0f, 120);
    // The first argument is the encoder mode. Mode 1 takes edits, so the board's 120 fills both
    // registers.
    encoder->UpdateEncoder(1, true);
    EXPECT_EQ(Reg(mpg), 120);
    EXPECT_EQ(Reg(dro), 120);
    // Mode 2 has an index: the typed count is refused and overwritten on
    // the same tick.
    mcRegSetValueLong(dro, 1000);
    encoder->UpdateEncoder(2, true);
    EXPECT_EQ(Reg(dro), 120);
    EXPECT_TRUE(SentWithCode(proto::kEPOS).empty());
    EXPECT_TRUE(LastError("Encoder mode has index, cannot set Encoder Position"));
    // Mode 1: sent as EPOS, both registers follow at once.
    mcRegSetValueLong(dro, -42);
    encoder->UpdateEncoder(1, true);
    const std::vector<Bytes> epos = SentWithCode(proto::kEPOS);
    ASSERT_EQ(epos.size(), 1u);
    // -42 in two's complement is 0xFFFFFFD6, written little-endian after the code.
    EXPECT_EQ(epos[0], (Bytes{'E', 'P', 'O', 'S', 0xD6, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Reg(mpg), -42);
    EXPECT_EQ(Reg(dro), -42);
    // A refused EPOS leaves the board's count in both.
    refusals[{proto::kEPOS, 2}] = 3;
    mcRegSetValueLong(dro, 5);
    encoder->UpdateEncoder(1, true);
    EXPECT_TRUE(Logged("Error 1 (Invalid parameter) setting encoder value"));
    EXPECT_EQ(Reg(dro), -42);
}

TEST_F(SpindleEncoderTest, ThreadingStartsOnlyInsideItsRpmWindow) {
    HMCDEV dev = 0;
    ASSERT_EQ(mcDeviceRegister(0, 0, "EncoderTest", "encoder test", 0, &dev), kMcOk);
    // Null register handles are enough here, because only ThreadingStart is called.
    vexlEncoder encoder(0, 0, *device, static_cast<MotionHost&>(*this), 0, 0);
    ThreadingLimits limits;
    limits.rpmMode = 3;
    // The host's commanded RPM is 0 unless a spindle runs: the window is
    // [0, 0] and any measured speed is outside it.
    StatusWith(0, 4.0f);
    EXPECT_FALSE(encoder.ThreadingStart(limits));
    EXPECT_TRUE(LastError("Spindle index missing or RPM too low, cannot thread (RPM=4)"));
    limits.rpmMode = 2;
    EXPECT_FALSE(encoder.ThreadingStart(limits));
    EXPECT_TRUE(LastError("Threading not supported with RPM measurement mode 'Estimate RPM from "
                          "PWM/PulseFreq output'"));
    // Each failed start disables the machine once, and the list keeps their order and their text
    // as spelled.
    EXPECT_EQ(disables, (std::vector<std::string>{"RPM thead error", "RPM mode thead error"}));
}

}  // namespace
