// The dialog adapts itself to the connected model: which "Feature Config"
// page stays, which features can be set, the encoder connector, the spindle
// pins the model has, and what it says about the features it lacks.
#include "ConfigurationFixture.h"

#include <wx/statbox.h>

namespace {

// Each flag is the expected enabled state of one feature control on that model, and encoderBox is
// the expected caption of the encoder box.
struct ModelCase {
    int type;
    int pcb;
    bool cloningPage; // the second "Feature Config" page stays
    bool stepDirCommon, expanded, probe, chargePump, vfdPin, encoder;
    const char* encoderBox;
};

// clang-format off
const ModelCase kModels[] = {
    //  type  pcb  clone  sdc    exp    probe  cp     385    enc    encoder box label
    {-1,   -1,  false, false, false, false, false, false, false, "Encoder Setup"},
    {0,     0,  false, false, true,  false, true,  true,  false, "Encoder Setup"},
    {0,     1,  false, false, true,  true,  true,  true,  true,  "J10 Connector/Encoder Setup"},
    {1,     0,  false, false, true,  false, true,  true,  false, "Encoder Setup"},
    {1,     1,  false, false, true,  true,  true,  true,  true,  "J10 Connector/Encoder Setup"},
    {2,     1,  false, false, true,  false, true,  false, false, "Encoder Setup"},
    {3,     1,  true,  true,  false, false, false, true,  true,  "J13 Connector/Encoder Setup"},
    {4,     1,  false, true,  true,  false, true,  true,  false, "Encoder Setup"},
    {5,     1,  false, true,  false, false, true,  true,  true,  "J7 Connector/Encoder Setup"},
    {6,     1,  false, true,  true,  false, true,  true,  true,  "J6 Connector/Encoder Setup"},
    {7,     1,  true,  true,  false, false, false, true,  true,  "J10 Connector/Encoder Setup"},
    {8,     1,  false, false, false, false, false, false, true,  "TBD Connector/Encoder Setup"},
    // Boot loaders: the model's features, but neither its connector nor its pages.
    {0x83,  1,  false, true,  false, false, false, true,  true,  "Encoder Setup"},
    {0x81,  1,  false, false, true,  true,  true,  true,  true,  "Encoder Setup"},
};
// clang-format on

const std::vector<std::string> kSevenPages = {
    "Device Info",    "Motor Config",         "Feature Config", "Encoder Config",
    "Spindle Config", "Performance Settings", "Debug"};

} // namespace

// Every model keeps the same seven page titles, so only the id of the third page tells which
// Feature Config page was kept.
TEST_F(ConfigurationTest, AdaptsToEachModel) {
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE("device type " + std::to_string(c.type) + " pcb " + std::to_string(c.pcb));
        ConfigDialogFill fill = FillFor(c.type, c.pcb);
        fill.values.spindleMode = 1; // PWM: the VEXL-385 pin's button shows whether it is allowed
        fill.values.spindlePin = 1;
        Open(fill);
        const std::string name = GetDeviceTypeName(c.type);

        EXPECT_EQ(PageTitles(), kSevenPages);
        wxWindow* third = dialog->GetBookCtrl()->GetPage(2);
        EXPECT_EQ(third->GetId(), c.cloningPage ? ID_PAGE_CLONING : ID_PAGE_FEATURE);

        EXPECT_EQ(Enabled(ID_STEP_DIR_COMMON), c.stepDirCommon);
        EXPECT_EQ(Enabled(ID_EXPANDED_INPUTS), c.expanded);
        EXPECT_EQ(Enabled(ID_ZODUDERIR), c.probe);
        EXPECT_EQ(Shown(ID_ZODUDERIR_NOTE), !c.probe);
        for (int id : {ID_CP_FREQ_CAPTION, ID_CP_FREQ, ID_CP_FREQ_RANGE, ID_CP_DEFAULT,
                       ID_CP_ON_ENABLED, ID_CP_ON_ALWAYS})
            EXPECT_EQ(Enabled(id), c.chargePump) << id;
        // vfdPin checks pin button 3, whose enabled state depends on the model while PWM mode is
        // filled.
        EXPECT_EQ(Enabled(ID_SPINDLE_PIN + 3), c.vfdPin);
        for (int mode = 0; mode < Configuration::kEncoderModeCount; ++mode)
            EXPECT_EQ(Enabled(ID_ENCODER_MODE + mode), c.encoder) << mode;
        // The unsupported-encoder note shows exactly when the encoder modes are disabled.
        EXPECT_EQ(Shown(ID_ENCODER_UNSUPPORTED), !c.encoder);
        EXPECT_EQ(Label(ID_ENCODER_BOX), c.encoderBox);

        // The expected note comes from FillFor's expandedInputsControls, not from the table's
        // expanded column, because the note follows the fill.
        const bool expandedControls = fill.expandedInputsControls;
        EXPECT_EQ(Label(ID_EXPANDED_INPUTS_NOTE),
                  expandedControls ? "See notes to the right"
                                   : name + " does not support Expanded Inputs mode");
        if (fill.chargePumpControls) {
            EXPECT_FALSE(Shown(ID_CP_PIN_WARNING));
        } else {
            // Without charge-pump controls, the pin warning names the device and is drawn in
            // black.
            EXPECT_TRUE(Shown(ID_CP_PIN_WARNING));
            EXPECT_EQ(Label(ID_CP_PIN_WARNING), name + " does not support a Charge Pump");
            EXPECT_EQ(Get<wxWindow>(ID_CP_PIN_WARNING)->GetForegroundColour(), *wxBLACK);
        }
        // FindLog returns -1 when the text was not written after the mark, so this proves the
        // customizing message was logged with this device name.
        EXPECT_NE(tree_->FindLog("Customizing CONFIG dialog for '" + name + "' device", mark_), -1);
    }
}

// On the VEXL-168 the pin buttons are renamed to outputs, pin 5 is hidden and the pin-out choices
// name its connectors.
TEST_F(ConfigurationTest, Vexl168ShowsItsOutputsAndHidesPin5) {
    ConfigDialogFill fill = FillFor(kModelVexl168);
    fill.values.spindleMode = 1;
    fill.values.spindlePin = 2;
    Open(fill);
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 1), "Output1");
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 2), "Output2");
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 3),
              "VEXL-385 (fixed PWM frequency and internal control signal)");
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 4), "Output3");
    EXPECT_FALSE(Shown(ID_SPINDLE_PIN + 5));
    EXPECT_FALSE(Shown(ID_SPINDLE_PIN + 0));
    EXPECT_EQ(Utf8(Get<wxRadioBox>(ID_PIN_OUT)->GetString(0)),
              "Normal (matches silkscreen on J7 to J11)");
    EXPECT_EQ(Utf8(Get<wxRadioBox>(ID_PIN_OUT)->GetString(1)),
              "Swapped (normally for VEXL-380 or VEXL-381 on J6)");
    EXPECT_TRUE(Enabled(ID_CLONING));

    // Pulse frequency relabels from its own list, the hidden pin stays hidden.
    Choose(ID_SPINDLE_MODE + 2);
    // Pulse frequency gives pin 3 its own text, while pin 4 keeps its output name.
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 3), "VEXL-385 does not support Pulse Frequency mode");
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 4), "Output3");
    EXPECT_FALSE(Shown(ID_SPINDLE_PIN + 5));
}

// Pin 5 is Output4 on the VEXL-168 and is refused: Fill logs a warning and resets both mode and
// pin to 0.
TEST_F(ConfigurationTest, Vexl168RefusesSpindleOnOutput4) {
    ConfigDialogFill fill = FillFor(kModelVexl168);
    fill.values.spindleMode = 1;
    fill.values.spindlePin = 5;
    Open(fill);
    EXPECT_EQ(Logged("WARNING"),
              std::vector<std::string>{"cfg::SetSPindlePin() VEXL-168 had pin=Output4, "
                                       "overriding to mode=NONE, pin=NONE"});
    EXPECT_EQ(dialog->Read().spindleMode, 0);
    EXPECT_EQ(dialog->Read().spindlePin, 0);
}

// Here pin 5 is shown as Output4, and both the cloning control and its page are disabled.
TEST_F(ConfigurationTest, Vexl169HasOutput4TheBuiltInVfdAndNoCloning) {
    ConfigDialogFill fill = FillFor(kModelVexl169);
    fill.values.spindleMode = 1;
    fill.values.spindlePin = 3;
    Open(fill);
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 3),
              "Built-in VFD/VEXL-385 (fixed PWM frequency and internal control signal)");
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 5), "Output4");
    EXPECT_TRUE(Shown(ID_SPINDLE_PIN + 5));
    EXPECT_FALSE(Enabled(ID_CLONING));
    EXPECT_FALSE(dialog->Page(ID_PAGE_CLONING)->IsEnabled());
    EXPECT_EQ(Utf8(Get<wxRadioBox>(ID_PIN_OUT)->GetString(0)),
              "Normal (matches silkscreen on J5 and J6)");
}

// The VEXL-165's pin 4 button carries the relay text and tooltip and stays disabled, while pin 5
// remains usable.
TEST_F(ConfigurationTest, Vexl165Pin1DrivesTheRelay) {
    ConfigDialogFill fill = FillFor(kModelVexl165, 1);
    fill.values.spindleMode = 2;
    fill.values.spindlePin = 2;
    Open(fill);
    EXPECT_FALSE(Enabled(ID_SPINDLE_PIN + 4));
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 4), "Pin1 is not available as it drives the relay");
    EXPECT_EQ(Utf8(Get<wxWindow>(ID_SPINDLE_PIN + 4)->GetToolTipText()),
              "Pin1 drives the on-board relay on the VEXL-165 and is not available for spindle "
              "PWM or Pulse Freq modes");
    // The relay label survives a change of spindle mode.
    Choose(ID_SPINDLE_MODE + 1);
    EXPECT_EQ(Label(ID_SPINDLE_PIN + 4), "Pin1 is not available as it drives the relay");
    EXPECT_FALSE(Enabled(ID_SPINDLE_PIN + 4));
    EXPECT_TRUE(Enabled(ID_SPINDLE_PIN + 5));
}

// The normal pin-out gives motor m step pin 2+2m and dir pin 3+2m, so motor 3 has 8 and 9. Swapped
// exchanges step and dir, so motor 2 shows step 7 and dir 6.
TEST_F(ConfigurationTest, PinOutRelabelsTheMotorRows) {
    ConfigDialogFill fill = FillFor(kModelVexl150);
    fill.values.pinOut = 0;
    Open(fill);
    EXPECT_EQ(Label(ID_MOTOR_LABEL + 0), "Motor #0\n(Step Pin2, Dir Pin3)");
    EXPECT_EQ(Label(ID_MOTOR_LABEL + 3), "Motor #3\n(Step Pin8, Dir Pin9)");
    Choose(ID_PIN_OUT, 1);
    EXPECT_EQ(Label(ID_MOTOR_LABEL + 0), "Motor #0\n(Step Pin3, Dir Pin2)");
    EXPECT_EQ(Label(ID_MOTOR_LABEL + 2), "Motor #2\n(Step Pin7, Dir Pin6)");
    EXPECT_EQ(dialog->Read().pinOut, 1);
}
