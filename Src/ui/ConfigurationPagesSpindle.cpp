// The "Spindle Config" page as built: speed control with its pin and fields,
// RPM reporting, the spindle-status inputs and the help buttons.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "Configuration.h"
#include "ConfigurationStyle.h"

namespace {

// Text for each spindle-pin radio button in PWM mode, one entry per pin index. BuildSpindlePage
// copies it into m_pwmPinLabels, and RelabelPins puts it back whenever the speed mode is not pulse
// frequency. Entry 0 belongs to the pin-0 radio, which ApplySpindlePin hides.
constexpr const char* kPinLabels[Configuration::kSpindlePinCount] = {
    "Dummy Entry for NONE, not visible",
    "Pin 16 (for example the VEXL-390/VEXL-377 combo)",
    "Pin 14 (for example the Geckodrive G540)",
    "VEXL-385 (fixed PWM frequency and internal control signal)",
    "Pin 1",
    "Pin 17",
};

// Pin labels used while pulse-frequency mode is selected; RelabelPins picks this table when
// SelectedSpindleMode() returns 2. The entry order must match kPinLabels, because both tables are
// indexed by the same pin number.
constexpr const char* kPulsePinLabels[Configuration::kSpindlePinCount] = {
    "Dummy Entry for NONE, not visible",
    "Pin 16",
    "Pin 14",
    "VEXL-385 does not support Pulse Frequency mode",
    "Pin 1 (for example, TORMACH systems)",
    "Pin 17",
};

// Tooltips are set once per pin radio here; unlike the labels, they are not swapped when the mode
// changes.
constexpr const char* kPinTips[Configuration::kSpindlePinCount] = {
    "PWM/Pulse Freq spindle speed control is disabled.",
    "PWM/Pulse Freq spindle speed signal appears on Pin 16",
    "PWM/Pulse Freq spindle speed signal appears on Pin 14",
    "The PWM spindle speed signal appears on a dedicated pin, private to the VEXL-385. It does "
    "NOT use one of the parallel port pins.\nThe VEXL-385 DOES NOT support pulse frequency mode.",
    "PWM/Pulse Freq spindle speed signal appears on Pin 1",
    "PWM/Pulse Freq spindle speed signal appears on Pin 17",
};

// Label and tooltip for one radio button, used both by the RPM table below and by the three
// speed-mode buttons.
struct RpmChoice {
    const char* label;
    const char* tip;
};

// Indexed by RPM mode: m_rpmMode[i] gets entry i. UpdateRpmChoices relies on index 2 needing a
// spindle pin and index 4 needing an encoder mode that allows RPM. When either is lost, it moves
// the selection to index 0.
constexpr RpmChoice kRpmChoices[Configuration::kRpmModeCount] = {
    {"Disabled (no RPM reported to Mach4)", "No actual RPM value will be reported to Mach4"},
    {"Echo commanded RPM", "Echo the currently commanded RPM as the actual RPM."},
    {"Estimate RPM from PWM/PulseFreq Spindle Speed output",
     "Calculate the RPM from the PWM duty cycle or the pulse frequency that the Zentrel "
     "reports.\nThis only approximates the real spindle RPM, and it needs PWM or Pulse Frequency "
     "spindle speed control."},
    {"Measure RPM from the INDEX input (1 pulse per revolution)",
     "Calculate the spindle RPM by meauring the pulse frequency on the Zentrel input signal "
     "mapped to the Mach4 INDEX input signal."},
    {"Measure RPM from the Encoder (see \"Encoder Config\" tab)",
     "Calculate the spindle RPM from the encoder, using the encoder mode selected on the "
     "\"Encoder Config\" tab.\nThis needs an encoder mode with an index (physical or synthetic)."},
};

} // namespace

// Creates the controls only and selects no mode or pin. Enabling, relabelling and the pin warning
// come later from SetSpindleMode, SetSPindlePin and ApplySpindlePin, which use the member pointers
// stored here.
void Configuration::BuildSpindlePage() {
    wxBoxSizer* sizer = nullptr;
    wxPanel* page = AddPage(ID_PAGE_SPINDLE, "Spindle Config", sizer);
    // The labels are copied into members so that RelabelPins can switch between the two sets after
    // the page is built.
    for (int pin = 0; pin < kSpindlePinCount; ++pin) {
        m_pwmPinLabels[pin] = kPinLabels[pin];
        m_pulsePinLabels[pin] = kPulsePinLabels[pin];
    }

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* speedBox = new wxStaticBoxSizer(
        new wxStaticBox(page, ID_SPINDLE_BOX, "Spindle Speed Control"), wxVERTICAL);
    // The box and its sizer are kept for later. ShowPinWarning measures both to wrap the warning,
    // and RelayoutPage is called on the box after each change.
    m_spindleBox = speedBox->GetStaticBox();
    m_spindleBoxSizer = speedBox;
    wxWindow* box = m_spindleBox;
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    // The array order is the mode number: SelectedSpindleMode and SetSpindleMode treat 0 as
    // disabled, 1 as PWM and 2 as pulse frequency, and the event handlers pass those numbers.
    const RpmChoice modeChoices[3] = {{"Disabled", "No spindle speed control"},
                                      {"PWM", "PWM spindle speed control"},
                                      {"Pulse Frequency", "Pulse frequency spindle speed control"}};
    for (int mode = 0; mode < 3; ++mode) {
        // wxRB_GROUP on the first button starts a new group, so the three mode buttons exclude
        // each other but not the pin buttons that follow.
        m_spindleMode[mode] =
            new wxRadioButton(box, ID_SPINDLE_MODE + mode, modeChoices[mode].label,
                              wxDefaultPosition, wxDefaultSize, mode == 0 ? wxRB_GROUP : 0);
        m_spindleMode[mode]->SetToolTip(modeChoices[mode].tip);
        modes->Add(m_spindleMode[mode], 0, wxRIGHT, 15);
    }
    speedBox->Add(modes, 0, wxALL, 5);
    speedBox->Add(new wxStaticLine(box, wxID_STATIC), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    for (int pin = 0; pin < kSpindlePinCount; ++pin) {
        // The pin buttons start their own group at pin 0. Each button ID is ID_SPINDLE_PIN plus
        // the pin index, which OnSpindlePin subtracts back out.
        m_spindlePin[pin] =
            new wxRadioButton(box, ID_SPINDLE_PIN + pin, kPinLabels[pin], wxDefaultPosition,
                              wxDefaultSize, pin == 0 ? wxRB_GROUP : 0);
        m_spindlePin[pin]->SetToolTip(kPinTips[pin]);
        speedBox->Add(m_spindlePin[pin], 0, wxLEFT | wxRIGHT | wxTOP, 5);
    }
    m_pinWarningSizer = new wxBoxSizer(wxVERTICAL);
    // ShowPinWarning replaces this placeholder text, and it hides the whole sizer when there is no
    // warning to show.
    m_pinWarning = MakeWarningText(box, ID_PIN_WARNING,
                                   "Place holder for \"pin mapped to output signal \"warning");
    m_pinWarningSizer->Add(m_pinWarning, 0, wxALL, 5);
    speedBox->Add(m_pinWarningSizer, 0, wxTOP, 3);

    // Three columns (caption, spinner, range text), with rows added as needed; 4 and 5 are the
    // vertical and horizontal gaps.
    auto* fields = new wxFlexGridSizer(0, 3, 4, 5);
    // Each field takes three consecutive IDs: id - 1 for the caption, id for the spinner and id +
    // 1 for the range text, so the IDs next to each field ID must stay free. All three windows go
    // into the group array so that EnableAll can switch them together. For example, ID_DUTY gives
    // a spinner from 0 to 50 that starts at 5.
    auto addField = [&](std::array<wxWindow*, 3>& group, int id, const char* caption, int min,
                        int max, int value, const char* range) {
        group[0] = new wxStaticText(box, id - 1, caption);
        auto* spin = new wxSpinCtrl(box, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, min, max, value);
        group[1] = spin;
        group[2] = new wxStaticText(box, id + 1, range);
        for (wxWindow* w : group)
            fields->Add(w, 0, wxALIGN_CENTER_VERTICAL);
        return spin;
    };
    m_pwmFreq =
        addField(m_pwmFreqGroup, ID_PWM_FREQ, "PWM Frequency", 25, 1000, 100, "Hz (MIN to MAX Hz)");
    m_pwmFreq->SetToolTip("Tooltip overwritten by SetPWMFreqRange().");
    m_duty = addField(m_dutyGroup, ID_DUTY, "Min PWM Duty Cycle", 0, 50, 5, "% (MIN to MAX)");
    m_duty->SetToolTip("Tooltip overwritten by SetPWMMinDutyCycleRange().");
    // Unlike the two fields above, this one gets no tooltip here.
    m_maxPulseFreq = addField(m_pulseFreqGroup, ID_MAX_PULSE_FREQ, "Max Pulse Frequency", 25, 25000,
                              1000, "Hz (MIN to MAX Hz)");
    speedBox->Add(fields, 0, wxALL, 5);

    auto* polarity = new wxBoxSizer(wxHORIZONTAL);
    polarity->Add(new wxStaticText(box, wxID_STATIC, "PWM/PulseFreq Output Polarity"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    // Active High starts a third radio group, and Active Low, created without a flag, joins it.
    // ApplySpindlePin disables both when neither PWM nor pulse-frequency control is on.
    m_pwmActiveHigh = new wxRadioButton(box, ID_PWM_ACTIVE_HIGH, "Active High", wxDefaultPosition,
                                        wxDefaultSize, wxRB_GROUP);
    m_pwmActiveHigh->SetToolTip("Spindle is stopped when PWM output is at steady zero volts "
                                "(logic low),\nand at maximum speed when PWM output is at steady "
                                "+5 volts (logic high).");
    m_pwmActiveLow = new wxRadioButton(box, ID_PWM_ACTIVE_LOW, "Active Low");
    m_pwmActiveLow->SetToolTip("Spindle is stopped when PWM output is at steady +5 volts (logic "
                               "high),\nand at maximum speed when PWM output is at steady zero "
                               "volts (logic low).");
    polarity->Add(m_pwmActiveHigh, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    polarity->Add(m_pwmActiveLow, 0, wxALIGN_CENTER_VERTICAL);
    speedBox->Add(polarity, 0, wxALL, 5);
    columns->Add(speedBox, 0, wxEXPAND | wxRIGHT, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    // The static box of this sizer is the parent of the RPM buttons and reason labels created
    // below.
    auto* rpmBox = new wxStaticBoxSizer(wxVERTICAL, page, "Spindle RPM Measurement and Reporting");
    wxWindow* rpm = rpmBox->GetStaticBox();
    for (int mode = 0; mode < kRpmModeCount; ++mode) {
        m_rpmMode[mode] =
            new wxRadioButton(rpm, ID_RPM_MODE + mode, kRpmChoices[mode].label, wxDefaultPosition,
                              wxDefaultSize, mode == 0 ? wxRB_GROUP : 0);
        m_rpmMode[mode]->SetToolTip(kRpmChoices[mode].tip);
        wxStaticText* reason = nullptr;
        // Only modes 2 and 4 get a reason label beside them. UpdateRpmChoices shows each label
        // while its mode is unavailable and rewrites the text of the encoder one.
        if (mode == 2)
            reason = m_rpmSpindleReason = MakeBoldText(rpm, ID_RPM_SPINDLE_REASON,
                                                       "<- \"Spindle Speed Control\" is disabled.");
        else if (mode == 4)
            reason = m_rpmEncoderReason =
                MakeBoldText(rpm, ID_RPM_ENCODER_REASON, "<- Encoder Interface is disabled");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_rpmMode[mode], 0, wxALIGN_CENTER_VERTICAL);
        if (reason != nullptr)
            row->Add(reason, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
        rpmBox->Add(row, 0, wxALL, 4);
    }
    right->Add(rpmBox, 0, wxEXPAND | wxBOTTOM, 5);

    m_driveSpindleStatus =
        new wxCheckBox(page, ID_DRIVE_SPINDLE_STATUS,
                       "Drive Mach \"Spindle at Zero\" and \"Spindle at Speed\" inputs.");
    m_driveSpindleStatus->SetToolTip(
        "Allow the plug-in to drive the Mach4 \"Spindle at Zero\" and \"Spindle at Speed\" inputs");
    right->Add(m_driveSpindleStatus, 0, wxALL, 5);
    // The bold heading and the explanation are stored together in m_driveSpindleWarning so they
    // can be handled as one group.
    m_driveSpindleWarning.push_back(MakeBoldText(page, ID_DRIVE_SPINDLE_WARNING, "WARNING:"));
    m_driveSpindleWarning.push_back(
        new wxStaticText(page, wxID_STATIC,
                         "Mach may then wait less than its configured spindle acceleration\nand "
                         "deceleration times before it goes on."));
    for (wxWindow* w : m_driveSpindleWarning)
        right->Add(w, 0, wxLEFT | wxRIGHT, 5);

    // The spacer takes up the free height of the right column, which pushes the two help buttons
    // to its bottom.
    right->AddStretchSpacer();
    right->Add(MakeHelpButton(page, ID_HELP_RPM, "Help on Spindle RPM Configuration",
                              "Displays the release notes section on Spindle RPM configuration."),
               0, wxEXPAND | wxALL, 5);
    right->Add(MakeHelpButton(page, ID_HELP_THREADING_SPINDLE, "Help on Threading Configuration",
                              "Displays the release notes section on threading configuration."),
               0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    columns->Add(right, 0, wxEXPAND);
    sizer->Add(columns, 0, wxALL, 5);
}
