// How the controls depend on each other while the user works, driven by the
// controls' own events: spindle mode and pin, encoder mode and RPM source,
// expanded inputs and the charge pump, the debug boxes, the sliders and the
// default buttons, and the two window buttons.
#include "ConfigurationFixture.h"

#include <wx/stockitem.h>

namespace {

// clicks holds spindle mode buttons as 0 to 2 and pins as 10 plus the pin, so 13 chooses pin 3.
// enabled is compared with the string SpindleControls builds.
struct SpindleCase {
    const char* what;
    int mode, pin;           // as filled
    std::vector<int> clicks; // spindle mode buttons (0..2) or pins (10 + pin)
    int readMode, readPin;
    const char* enabled;
};

// "11111 010 0" reads as all five pins enabled, then PWM frequency off, duty cycle on and maximum
// pulse frequency off, then Active High off. Each pulse-frequency case gives "11011 001 1", with
// pin 3 and the PWM fields disabled. Leaving pin 3 for pulse frequency takes pin 1, and going back
// to PWM restores pin 3.
const SpindleCase kSpindleCases[] = {
    {"disabled as filled", 0, 0, {}, 0, 0, "00000 000 0"},
    {"PWM chosen from nothing takes pin 1", 0, 0, {1}, 1, 1, "11111 110 1"},
    {"pulse frequency from nothing takes pin 1", 0, 0, {2}, 2, 1, "11011 001 1"},
    {"Disabled disables every pin and field", 1, 2, {0}, 0, 0, "00000 000 0"},
    {"the VEXL-385 fixes the PWM frequency", 1, 3, {}, 1, 3, "11111 010 0"},
    {"pulse frequency moves off the VEXL-385", 1, 3, {2}, 2, 1, "11011 001 1"},
    {"and PWM brings it back", 1, 3, {2, 1}, 1, 3, "11111 010 0"},
    {"PWM keeps another pin", 2, 2, {1}, 1, 2, "11111 110 1"},
    {"a pin keeps through the mode changes", 2, 5, {1, 2}, 2, 5, "11011 001 1"},
    {"choosing a pin", 1, 1, {13, 14}, 1, 4, "11111 110 1"},
};

} // namespace

// Which spindle controls are enabled: pins 1..5, then the PWM frequency,
// duty-cycle and maximum-pulse-frequency spin controls, then "Active High".
class ConfigurationSpindleTest : public ConfigurationTest {
public:
    // Builds the enabled-state string in the layout of SpindleCase::enabled: one digit per control
    // and a blank between the groups.
    std::string SpindleControls() const {
        std::string s;
        for (int pin = 1; pin <= 5; ++pin)
            s += ConfigurationTest::Enabled(ID_SPINDLE_PIN + pin) ? '1' : '0';
        s += ' ';
        for (int id : {ID_PWM_FREQ, ID_DUTY, ID_MAX_PULSE_FREQ})
            s += ConfigurationTest::Enabled(id) ? '1' : '0';
        s += ' ';
        s += ConfigurationTest::Enabled(ID_PWM_ACTIVE_HIGH) ? '1' : '0';
        return s;
    }
};

// Each case opens a fresh dialog, so its clicks start from the filled state. The button at pin
// offset 0 stays hidden throughout, and no case may log an error.
TEST_F(ConfigurationSpindleTest, ModeAndPinInterlock) {
    for (const SpindleCase& c : kSpindleCases) {
        SCOPED_TRACE(c.what);
        ConfigDialogFill fill = FillFor(kModelVexl150, 1);
        fill.values.spindleMode = c.mode;
        fill.values.spindlePin = c.pin;
        Open(fill);
        for (int click : c.clicks)
            Choose(click >= 10 ? ID_SPINDLE_PIN + click - 10 : ID_SPINDLE_MODE + click);
        const ConfigDialogValues read = dialog->Read();
        EXPECT_EQ(read.spindleMode, c.readMode);
        EXPECT_EQ(read.spindlePin, c.readPin);
        EXPECT_EQ(SpindleControls(), c.enabled);
        EXPECT_FALSE(Shown(ID_SPINDLE_PIN + 0));
        EXPECT_EQ(Logged("ERROR"), std::vector<std::string>{});
    }
}

// The warning text is kept per pin. It shows only while pin 2, the one given a text, is chosen.
TEST_F(ConfigurationSpindleTest, PinWarningFollowsThePin) {
    ConfigDialogFill fill = FillFor(kModelVexl150, 1);
    fill.values.spindleMode = 1;
    fill.values.spindlePin = 1;
    fill.pinWarnings[2] = "Pin 14 is mapped to an output signal and will be unmapped";
    Open(fill);
    EXPECT_FALSE(Shown(ID_PIN_WARNING));
    Choose(ID_SPINDLE_PIN + 2);
    EXPECT_TRUE(Shown(ID_PIN_WARNING));
    wxString shown = Get<wxStaticText>(ID_PIN_WARNING)->GetLabel();
    // The label may wrap the text with line breaks, so they are turned back into blanks before
    // comparing with the one-line text of the fill.
    shown.Replace("\n", " ");
    EXPECT_EQ(Utf8(shown), fill.pinWarnings[2]);
    Choose(ID_SPINDLE_PIN + 4);
    EXPECT_FALSE(Shown(ID_PIN_WARNING));
}

// Disabling the spindle moves the RPM source from 2 to 0, disables choice 2 and shows the reason.
// Choosing pulse frequency afterwards enables choice 2 again and hides the reason.
TEST_F(ConfigurationSpindleTest, DisabledSpindleTakesAwayTheEstimate) {
    ConfigDialogFill fill = FillFor(kModelVexl150, 1);
    fill.values.spindleMode = 1;
    fill.values.spindlePin = 1;
    fill.values.rpmMode = 2;
    Open(fill);
    EXPECT_TRUE(Selected(ID_RPM_MODE + 2));
    EXPECT_FALSE(Shown(ID_RPM_SPINDLE_REASON));
    Choose(ID_SPINDLE_MODE + 0);
    EXPECT_TRUE(Selected(ID_RPM_MODE + 0));
    EXPECT_FALSE(Enabled(ID_RPM_MODE + 2));
    EXPECT_TRUE(Shown(ID_RPM_SPINDLE_REASON));
    EXPECT_EQ(Label(ID_RPM_SPINDLE_REASON), "<- \"Spindle Speed Control\" is disabled.");
    EXPECT_EQ(dialog->Read().rpmMode, 0);
    Choose(ID_SPINDLE_MODE + 2);
    EXPECT_TRUE(Enabled(ID_RPM_MODE + 2));
    EXPECT_FALSE(Shown(ID_RPM_SPINDLE_REASON));
}

namespace {

struct EncoderCase {
    int mode;
    bool rpmKept; // "Measure RPM from the Encoder" stays selected
    const char* reason;
    const char* fields; // counts per revolution, reversed, pulse polarity
};

// Modes 2, 4, 5 and 6 keep encoder RPM. For modes 0, 1 and 3 the source falls back to 0 and the
// reason label shows. In the fields string, modes 2 and 5 enable the count and reversed fields,
// and modes 4 and 6 enable the count and polarity fields.
const EncoderCase kEncoderCases[] = {
    {0, false, "<- Encoder Interface is disabled", "000"},
    {1, false, "<- RPM not supported by encoder mode", "010"},
    {2, true, nullptr, "110"},
    {3, false, "<- RPM not supported by encoder mode", "001"},
    {4, true, nullptr, "101"},
    {5, true, nullptr, "110"},
    {6, true, nullptr, "101"},
};

} // namespace

// Each case starts filled with encoder mode 2 and RPM from the encoder (4), so choosing a mode
// shows whether that source survives. Choosing 2 again is the unchanged case.
TEST_F(ConfigurationTest, EncoderModeAndRpmSource) {
    for (const EncoderCase& c : kEncoderCases) {
        SCOPED_TRACE("encoder mode " + std::to_string(c.mode));
        ConfigDialogFill fill = FillFor(kModelVexl157);
        fill.values.encoderCfg = 2;
        fill.values.rpmMode = 4;
        Open(fill);
        ASSERT_TRUE(Selected(ID_RPM_MODE + 4));
        Choose(ID_ENCODER_MODE + c.mode);
        EXPECT_EQ(Selected(ID_RPM_MODE + 4), c.rpmKept);
        EXPECT_EQ(Selected(ID_RPM_MODE + 0), !c.rpmKept);
        EXPECT_EQ(Enabled(ID_RPM_MODE + 4), c.rpmKept);
        EXPECT_EQ(Shown(ID_RPM_ENCODER_REASON), !c.rpmKept);
        if (c.reason != nullptr) {
            EXPECT_EQ(Label(ID_RPM_ENCODER_REASON), c.reason);
        }
        std::string fields;
        for (int id : {ID_ENCODER_LINES, ID_ENCODER_REVERSED, ID_ENCODER_POLARITY})
            fields += Enabled(id) ? '1' : '0';
        EXPECT_EQ(fields, c.fields);
        const ConfigDialogValues read = dialog->Read();
        EXPECT_EQ(read.encoderCfg, c.mode);
        // Read follows the radio state: 4 when the encoder source was kept, 0 otherwise.
        EXPECT_EQ(read.rpmMode, c.rpmKept ? 4 : 0);
    }
}

TEST_F(ConfigurationTest, ExpandedInputsTakeTheChargePump) {
    // Expanded inputs and the six charge-pump controls exclude each other. Expanded inputs 1,
    // whether filled or chosen, disables them all, and 0 enables them.
    const std::vector<int> cpControls = {ID_CP_FREQ_CAPTION, ID_CP_FREQ,       ID_CP_FREQ_RANGE,
                                         ID_CP_DEFAULT,      ID_CP_ON_ENABLED, ID_CP_ON_ALWAYS};
    auto cpEnabled = [&](bool expected) {
        for (int id : cpControls)
            EXPECT_EQ(Enabled(id), expected) << id;
    };
    ConfigDialogFill fill = FillFor(kModelVexl150, 1);
    // The output warning appears only while expanded inputs are on and a warning text was filled.
    fill.chargePumpOutputWarning = "** WARNING **\nThe charge pump output is mapped";
    fill.values.expandedInputs = 1;
    Open(fill);
    cpEnabled(false);
    EXPECT_TRUE(Shown(ID_CP_OUTPUT_WARNING));
    EXPECT_EQ(Label(ID_CP_OUTPUT_WARNING), fill.chargePumpOutputWarning);

    Choose(ID_EXPANDED_INPUTS, 0);
    cpEnabled(true);
    EXPECT_FALSE(Shown(ID_CP_OUTPUT_WARNING));
    Choose(ID_EXPANDED_INPUTS, 1);
    cpEnabled(false);
    EXPECT_TRUE(Shown(ID_CP_OUTPUT_WARNING));
    EXPECT_EQ(dialog->Read().expandedInputs, 1);

    // Without a warning text there is nothing to show.
    fill.chargePumpOutputWarning.clear();
    Open(fill);
    EXPECT_FALSE(Shown(ID_CP_OUTPUT_WARNING));
}

TEST_F(ConfigurationTest, ChargePumpDefaultButton) {
    ConfigDialogFill fill = FillFor(kModelVexl150, 1);
    fill.values.chargePumpFreq = 500;
    Open(fill);
    // The button's label names the default it applies, 12500 Hz, which replaces the filled 500.
    EXPECT_EQ(Label(ID_CP_DEFAULT), "Set CP Freq to Default (12500 Hz)");
    EXPECT_EQ(Label(ID_CP_FREQ_RANGE), "Hz (20 to 15000)");
    EXPECT_EQ(Get<wxSpinCtrl>(ID_CP_FREQ)->GetValue(), 500);
    Click(ID_CP_DEFAULT);
    EXPECT_EQ(dialog->Read().chargePumpFreq, 12500);
}

TEST_F(ConfigurationTest, PacketLogGatesIncludePacketsAndRestoreLeavesIt) {
    ConfigDialogFill fill = FillFor(kModelVexl150, 1);
    ConfigDialogValues& v = fill.values;
    v.debugLevel = 4;
    v.debugDevice = 1;
    v.motionLog = v.positionLog = v.ioLog = true;
    v.packetLog = false;
    v.logPacketsWhileDisabled = true;
    v.indexToLog = v.timingToLog = v.encoderInputsToLog = true;
    Open(fill);
    // Unticking the packet log only disables the include-packets box, and the box keeps its ticked
    // value.
    EXPECT_FALSE(Enabled(ID_PACKETS_WHILE_DISABLED));
    EXPECT_TRUE(Get<wxCheckBox>(ID_PACKETS_WHILE_DISABLED)->GetValue());
    Tick(ID_PACKET_LOG, true);
    EXPECT_TRUE(Enabled(ID_PACKETS_WHILE_DISABLED));
    Tick(ID_PACKET_LOG, false);
    EXPECT_FALSE(Enabled(ID_PACKETS_WHILE_DISABLED));
    Tick(ID_PACKET_LOG, true);

    // Restore Defaults clears the level, the device and the seven log boxes, but leaves
    // include-packets ticked.
    Click(ID_RESTORE_DEFAULTS);
    const ConfigDialogValues read = dialog->Read();
    EXPECT_EQ(read.debugLevel, 0);
    EXPECT_EQ(read.debugDevice, 0);
    for (bool box : {read.motionLog, read.positionLog, read.ioLog, read.packetLog, read.indexToLog,
                     read.timingToLog, read.encoderInputsToLog})
        EXPECT_FALSE(box);
    EXPECT_TRUE(read.logPacketsWhileDisabled);
}

namespace {

// type is the scroll event sent after the slider is moved to dragged, and kept is the value the
// handler leaves.
struct SliderCase {
    int id;
    wxEventType type;
    int dragged, kept;
};

// Jog and G-code values go to the nearest multiple of 50 whatever the event type, with a half step
// going up: 174 to 150, 175 to 200, 624 to 600 and 125 to 150. The startup slider keeps 333 and
// 1000 as they are.
const SliderCase kSliderCases[] = {
    {ID_JOG_SLIDER, wxEVT_SCROLL_THUMBTRACK, 174, 150},
    {ID_JOG_SLIDER, wxEVT_SCROLL_THUMBRELEASE, 175, 200},
    {ID_JOG_SLIDER, wxEVT_SCROLL_CHANGED, 499, 500},
    {ID_GCODE_SLIDER, wxEVT_SCROLL_LINEDOWN, 624, 600},
    {ID_GCODE_SLIDER, wxEVT_SCROLL_PAGEUP, 125, 150},
    {ID_STARTUP_SLIDER, wxEVT_SCROLL_THUMBTRACK, 333, 333},
    {ID_STARTUP_SLIDER, wxEVT_SCROLL_BOTTOM, 1000, 1000},
};

} // namespace

TEST_F(ConfigurationTest, SlidersKeepToTheirSteps) {
    Open(FillFor(kModelVexl150, 1));
    EXPECT_EQ(Get<wxSlider>(ID_JOG_SLIDER)->GetPageSize(), 50);
    EXPECT_EQ(Get<wxSlider>(ID_JOG_SLIDER)->GetLineSize(), 50);
    EXPECT_EQ(Get<wxSlider>(ID_STARTUP_SLIDER)->GetPageSize(), 1);
    for (const SliderCase& c : kSliderCases) {
        SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.dragged));
        auto* slider = Get<wxSlider>(c.id);
        slider->SetValue(c.dragged);
        // The value is set before the event, as a drag would set it. The event goes through the
        // slider's own handler, so the dialog's scroll binding runs.
        wxScrollEvent event(c.type, c.id, c.dragged);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(slider->GetValue(), c.kept);
    }
}

TEST_F(ConfigurationTest, SliderDefaultButtons) {
    ConfigDialogFill fill = FillFor(kModelVexl150, 1);
    fill.values.jogBufferLen = 400;
    fill.values.gCodeBufferLen = 900;
    fill.values.startupConfigDelay = 333;
    Open(fill);
    EXPECT_EQ(Get<wxSlider>(ID_JOG_SLIDER)->GetMax(), 500);
    for (int id : {ID_JOG_DEFAULT, ID_GCODE_DEFAULT, ID_STARTUP_DEFAULT})
        Click(id);
    const ConfigDialogValues read = dialog->Read();
    EXPECT_EQ(read.jogBufferLen, 150);
    EXPECT_EQ(read.gCodeBufferLen, 250);
    EXPECT_EQ(read.startupConfigDelay, 250);
}

TEST_F(ConfigurationTest, WindowButtons) {
    int firmware = 0, status = 0;
    ConfigDialogActions actions;
    // The counters show that each button calls its action exactly once.
    actions.showFirmwareUpdate = [&] { ++firmware; };
    actions.showStatusWindow = [&] { ++status; };
    Open(FillFor(kModelVexl150, 1), actions);
    Click(ID_UPDATE_FIRMWARE);
    Click(ID_SHOW_STATUS);
    EXPECT_EQ(firmware, 1);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(Shown(ID_DISABLED_WARNING));

    // Nothing to show: the status button says so, the firmware one is quiet.
    ConfigDialogFill disabled = FillFor(kModelVexl150, 1);
    // With the plug-in disabled, the warning shows and the firmware button is disabled, so Click
    // would fail its ASSERT on it. The status button stays enabled but logs an error instead of
    // calling an action.
    disabled.pluginEnabled = false;
    Open(disabled);
    EXPECT_TRUE(Shown(ID_DISABLED_WARNING));
    EXPECT_FALSE(Enabled(ID_UPDATE_FIRMWARE));
    Click(ID_SHOW_STATUS);
    EXPECT_EQ(Logged("ERROR"),
              std::vector<std::string>{"ConfigurationDialog has undefined RealTimeStatusDialog"});
}

TEST_F(ConfigurationTest, StockButtonsAndIds) {
    Open(FillFor(kModelVexl150, 1));
    EXPECT_EQ(dialog->GetId(), ID_CONFIGURATION);
    EXPECT_EQ(dialog->GetTitle(), "VEXL-Zentrel-USB Plug-In Configuration");
    auto* ok = Get<wxButton>(wxID_OK);
    auto* cancel = Get<wxButton>(wxID_CANCEL);
    EXPECT_EQ(ok->GetLabel(), wxGetStockLabel(wxID_OK));
    EXPECT_EQ(cancel->GetLabel(), wxGetStockLabel(wxID_CANCEL));
    EXPECT_EQ(dialog->GetEscapeId(), wxID_ANY); // Escape acts as the Cancel button
    // Seven info labels are checked against the numbered texts FillFor put in deviceInfo.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Label(ID_INFO_VALUE + i), "info " + std::to_string(i));
}
