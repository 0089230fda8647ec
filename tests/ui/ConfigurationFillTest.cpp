// Filling the dialog and reading it back: values away from every default come
// back as they went in; values the controls cannot hold are logged and
// replaced.
#include "ConfigurationFixture.h"

namespace {

// Every field away from its default (and from the dialog's as-built state).
ConfigDialogValues NonDefaultValues() {
    ConfigDialogValues v;
    v.pinOut = 1;
    v.stepDirCommon = 1;
    // No two motors carry the same triple, so a value that lands on the wrong motor row fails the
    // comparison.
    v.motors[0] = {10, true, false};
    v.motors[1] = {20, false, true};
    v.motors[2] = {5, true, true};
    v.motors[3] = {20, true, true};
    v.expandedInputs = 0;
    v.zoduderir = 1;
    v.chargePumpFreq = 777;
    v.chargePumpOnAlways = true;
    v.clonedSteps = false;
    // A non-zero pin needs a non-zero spindle mode. With mode 0 the pin is overridden to 0 with a
    // warning, as OutOfRangeValuesAreLoggedAndReplaced shows.
    v.spindleMode = 2;
    v.spindlePin = 5;
    v.pwmFreq = 333;
    v.pwmMinDutyCycle = 17;
    v.pwmActiveHigh = false;
    v.maxPulseFreq = 12345;
    v.rpmMode = 4;
    v.driveSpindleStatus = true;
    v.encoderCfg = 6;
    v.encoderLineCnt = 4096;
    v.encoderReversed = true;
    v.encoderTachActiveLow = true;
    // 450 lies on the jog slider's step of 50, and the startup slider keeps any value such as 333.
    v.jogBufferLen = 450;
    v.gCodeBufferLen = 800;
    v.startupConfigDelay = 333;
    v.debugLevel = 6;
    v.debugDevice = 2;
    v.motionLog = true;
    v.positionLog = true;
    v.ioLog = true;
    v.packetLog = true;
    v.logPacketsWhileDisabled = true;
    v.indexToLog = true;
    v.timingToLog = true;
    v.encoderInputsToLog = true;
    return v;
}

// Field by field, so that a failure names the field.
void ExpectSame(const ConfigDialogValues& a, const ConfigDialogValues& b) {
// #field turns the argument into its source text, such as "motors[m].pulseWidth", and the
// SCOPED_TRACE in the loop adds which m failed.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
    SAME(pinOut);
    SAME(stepDirCommon);
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE("motor " + std::to_string(m));
        SAME(motors[m].pulseWidth);
        SAME(motors[m].stepActiveLow);
        SAME(motors[m].dirReverse);
    }
    SAME(expandedInputs);
    SAME(zoduderir);
    SAME(chargePumpFreq);
    SAME(chargePumpOnAlways);
    SAME(clonedSteps);
    SAME(spindleMode);
    SAME(spindlePin);
    SAME(pwmFreq);
    SAME(pwmMinDutyCycle);
    SAME(pwmActiveHigh);
    SAME(maxPulseFreq);
    SAME(rpmMode);
    SAME(driveSpindleStatus);
    SAME(encoderCfg);
    SAME(encoderLineCnt);
    SAME(encoderReversed);
    SAME(encoderTachActiveLow);
    SAME(jogBufferLen);
    SAME(gCodeBufferLen);
    SAME(startupConfigDelay);
    SAME(debugLevel);
    SAME(debugDevice);
    SAME(motionLog);
    SAME(positionLog);
    SAME(ioLog);
    SAME(packetLog);
    SAME(logPacketsWhileDisabled);
    SAME(indexToLog);
    SAME(timingToLog);
    SAME(encoderInputsToLog);
#undef SAME
}

} // namespace

// Two round trips on one model. The first uses NonDefaultValues; the second flips each two-way
// control, so both choices of every such control must read back.
TEST_F(ConfigurationTest, ReadsBackWhatItWasFilledWith) {
    ConfigDialogFill fill = FillFor(kModelVexl150, 1);
    fill.values = NonDefaultValues();
    Open(fill);
    ExpectSame(dialog->Read(), fill.values);
    // Logged only sees messages written since Open took its mark, so this checks that Fill itself
    // raised no error.
    EXPECT_EQ(Logged("ERROR"), std::vector<std::string>{});

    // The other choice of each two-way control, and the VEXL-385 in PWM.
    ConfigDialogValues& v = fill.values;
    v.pinOut = 0;
    v.stepDirCommon = 0;
    v.expandedInputs = 1;
    v.zoduderir = 0;
    v.chargePumpOnAlways = false;
    v.clonedSteps = true;
    v.spindleMode = 1;
    v.spindlePin = 3;
    v.pwmActiveHigh = true;
    // encoderCfg 0 drops rpmMode 4, the encoder RPM source (see EncoderModeAndRpmSource), so this
    // pass moves rpmMode to 3 to keep the fill consistent.
    v.rpmMode = 3;
    v.encoderCfg = 0;
    v.encoderTachActiveLow = false;
    v.packetLog = false;
    // Opening again destroys the first dialog and takes a new log mark. With pin 3 the PWM
    // frequency control is disabled, yet the filled pwmFreq 333 must still come back.
    Open(fill);
    ExpectSame(dialog->Read(), fill.values);
}

TEST_F(ConfigurationTest, ReadsBackOnTheOutputModels) {
    // The cloning page's model, with the first feature page removed.
    ConfigDialogFill fill = FillFor(kModelVexl168);
    fill.values = NonDefaultValues();
    // The VEXL-168 refuses pin 5 and rewrites both mode and pin to 0 (see
    // Vexl168RefusesSpindleOnOutput4), so pin 4 is used instead.
    fill.values.spindlePin = 4;
    fill.values.clonedSteps = true;
    // No charge pump on this model: its controls keep their built values.
    fill.values.chargePumpFreq = Configuration::kChargePumpDefault;
    fill.values.chargePumpOnAlways = false;
    Open(fill);
    ExpectSame(dialog->Read(), fill.values);
    // Only clonedSteps changes, which shows that the cloning control's other choice also reads
    // back.
    fill.values.clonedSteps = false;
    Open(fill);
    EXPECT_FALSE(dialog->Read().clonedSteps);
}

// Every bad value is replaced. Widths 15 and 0 become 5, and spindle mode 3, RPM mode 5 and
// encoder 7 become 0. Pin 2 then meets mode 0 and is dropped with a warning rather than an error.
TEST_F(ConfigurationTest, OutOfRangeValuesAreLoggedAndReplaced) {
    ConfigDialogFill fill = FillFor(kModelVexl157);
    ConfigDialogValues& v = fill.values;
    v.motors[1].pulseWidth = 15;
    v.motors[3].pulseWidth = 0;
    v.spindleMode = 3;
    v.spindlePin = 2;
    v.rpmMode = 5;
    v.encoderCfg = 7;
    Open(fill);
    // The vectors are compared in order, so the messages must appear in exactly this sequence.
    // Each bad width gives two lines: one from the setter and one from the dialog naming the
    // replacement 5.
    EXPECT_EQ(Logged("ERROR"),
              (std::vector<std::string>{
                  "cfg::SetStepPulseWidth() bad width 15",
                  "Config dialog could not set motor 1 pulsewidth 15, setting to 5",
                  "cfg::SetStepPulseWidth() bad width 0",
                  "Config dialog could not set motor 3 pulsewidth 0, setting to 5",
                  "cfg::SetSpindleMode() bad value 3",
                  "cfg::SetSpindleRPMMode() bad value 5",
                  "cfg::SetEncoderConfig() bad value 7, overriding to NONE",
              }));
    EXPECT_EQ(Logged("WARNING"),
              std::vector<std::string>{"cfg::SetSPindlePin() mode is NONE, pin != NONE (2), "
                                       "overriding"});
    const ConfigDialogValues read = dialog->Read();
    EXPECT_EQ(read.motors[1].pulseWidth, 5);
    EXPECT_EQ(read.motors[3].pulseWidth, 5);
    EXPECT_EQ(read.spindleMode, 0);
    EXPECT_EQ(read.spindlePin, 0);
    EXPECT_EQ(read.rpmMode, 0);
    EXPECT_EQ(read.encoderCfg, 0);
}

TEST_F(ConfigurationTest, OperationsRefuseBadArguments) {
    Open(FillFor(kModelVexl157));
    // Moving the mark past Open leaves only the messages of the calls below.
    MarkLog();
    // Motors are numbered 0 to 3, so 4 is refused. Width 7 is refused too and leaves motor 0 at 5,
    // while 20 is taken.
    EXPECT_FALSE(dialog->SetStepPulseWidth(4, 10));
    EXPECT_FALSE(dialog->SetStepPulseWidth(0, 7));
    EXPECT_EQ(dialog->GetStepPulseWidth(0), 5);
    EXPECT_TRUE(dialog->SetStepPulseWidth(0, 20));
    EXPECT_EQ(dialog->GetStepPulseWidth(0), 20);
    dialog->SetSpindleMode(1);
    dialog->SetSPindlePin(9);
    EXPECT_EQ(Logged("ERROR"), (std::vector<std::string>{"cfg::SetStepPulseWidth() bad motor 4",
                                                         "cfg::SetStepPulseWidth() bad width 7",
                                                         "cfg::SetSPindlePin() bad value 9"}));
}

TEST_F(ConfigurationTest, SpinControlsHoldOnlyTheirRanges) {
    ConfigDialogFill fill = FillFor(kModelVexl157);
    fill.values.spindleMode = 1;
    fill.values.spindlePin = 1;
    fill.values.pwmFreq = 5000;        // 25..1000
    fill.values.pwmMinDutyCycle = 80;  // 0..50
    fill.values.maxPulseFreq = 50;     // 100..25000
    fill.values.encoderLineCnt = 9000; // 1..5000
    fill.values.chargePumpFreq = 10;   // 20..15000
    Open(fill);
    // Read returns what each spin control holds, so every value outside its range comes back as
    // the nearer bound: 5000 as 1000, 80 as 50, 50 as 100, 9000 as 5000 and 10 as 20.
    const ConfigDialogValues read = dialog->Read();
    EXPECT_EQ(read.pwmFreq, 1000);
    EXPECT_EQ(read.pwmMinDutyCycle, 50);
    EXPECT_EQ(read.maxPulseFreq, 100);
    EXPECT_EQ(read.encoderLineCnt, 5000);
    EXPECT_EQ(read.chargePumpFreq, 20);
    // The range captions beside the controls state the same bounds the controls enforce.
    EXPECT_EQ(Label(ID_PWM_FREQ_RANGE), "Hz (25 to 1000 Hz)");
    EXPECT_EQ(Label(ID_DUTY_RANGE), "% (0 to 50)");
    EXPECT_EQ(Label(ID_PULSE_FREQ_RANGE), "Hz (100 to 25000)");
    EXPECT_EQ(Label(ID_ENCODER_RANGE), "Valid range 1 to 5000 line/rev");
}
