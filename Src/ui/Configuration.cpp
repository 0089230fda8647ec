// The dialog's construction, its event table, the operations on the motor,
// feature and range controls and the handlers that are not about the spindle.
#include "Configuration.h"

#include <wx/filefn.h>

#include <cstring>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "DebugLog.h"
#include "HostApi.h"

namespace {

// The three step pulse widths in microseconds, in the order of each motor's three radio buttons,
// so button index 0 is 5, index 1 is 10 and index 2 is 20; SetStepPulseWidth finds a width's index
// here.
constexpr int kPulseWidths[3] = {5, 10, 20};

// Motor captions for each pin-out choice: row 0 is the normal pin-out and row 1 the swapped one,
// where each motor's step and dir pins trade places; SelectPinOut picks the row.
constexpr const char* kPinOutLabels[2][Configuration::kMotorCount] = {
    {"Motor #0\n(Step Pin2, Dir Pin3)", "Motor #1\n(Step Pin4, Dir Pin5)",
     "Motor #2\n(Step Pin6, Dir Pin7)", "Motor #3\n(Step Pin8, Dir Pin9)"},
    {"Motor #0\n(Step Pin3, Dir Pin2)", "Motor #1\n(Step Pin5, Dir Pin4)",
     "Motor #2\n(Step Pin7, Dir Pin6)", "Motor #3\n(Step Pin9, Dir Pin8)"},
};

// The host writes its installation folder into a buffer of this size.
constexpr int kMachDirChars = 1024;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(Configuration, wxPropertySheetDialog)
    EVT_BUTTON(wxID_OK, Configuration::OnOk)
    EVT_RADIOBUTTON(ID_ADDRESS_SCAN, Configuration::OnAddressChoice)
    EVT_RADIOBUTTON(ID_ADDRESS_FIXED, Configuration::OnAddressChoice)
    EVT_BUTTON(ID_UPDATE_FIRMWARE, Configuration::OnUpdateFirmware)
    EVT_BUTTON(ID_SHOW_STATUS, Configuration::OnShowStatus)
    EVT_RADIOBOX(ID_PIN_OUT, Configuration::OnPinOut)
    EVT_RADIOBOX(ID_EXPANDED_INPUTS, Configuration::OnExpandedInputs)
    EVT_BUTTON(ID_CP_DEFAULT, Configuration::OnChargePumpDefault)
    EVT_COMMAND_RANGE(ID_ENCODER_MODE, ID_ENCODER_MODE + Configuration::kEncoderModeCount - 1,
                      wxEVT_RADIOBUTTON, Configuration::OnEncoderMode)
    EVT_BUTTON(ID_HELP_ENCODER, Configuration::OnHelpEncoder)
    EVT_BUTTON(ID_HELP_THREADING_ENCODER, Configuration::OnHelpThreading)
    EVT_BUTTON(ID_HELP_THREADING_SPINDLE, Configuration::OnHelpThreading)
    EVT_BUTTON(ID_HELP_RPM, Configuration::OnHelpRpm)
    EVT_RADIOBUTTON(ID_SPINDLE_MODE + 0, Configuration::OnSpindleDisabled)
    EVT_RADIOBUTTON(ID_SPINDLE_MODE + 1, Configuration::OnSpindlePwm)
    EVT_RADIOBUTTON(ID_SPINDLE_MODE + 2, Configuration::OnSpindlePulseFreq)
    EVT_COMMAND_RANGE(ID_SPINDLE_PIN, ID_SPINDLE_PIN + Configuration::kSpindlePinCount - 1,
                      wxEVT_RADIOBUTTON, Configuration::OnSpindlePin)
    EVT_COMMAND_SCROLL(ID_JOG_SLIDER, Configuration::OnSliderScroll)
    EVT_COMMAND_SCROLL(ID_GCODE_SLIDER, Configuration::OnSliderScroll)
    EVT_COMMAND_SCROLL(ID_STARTUP_SLIDER, Configuration::OnSliderScroll)
    EVT_BUTTON(ID_JOG_DEFAULT, Configuration::OnSliderDefault)
    EVT_BUTTON(ID_GCODE_DEFAULT, Configuration::OnSliderDefault)
    EVT_BUTTON(ID_STARTUP_DEFAULT, Configuration::OnSliderDefault)
    EVT_CHECKBOX(ID_PACKET_LOG, Configuration::OnPacketLog)
    EVT_BUTTON(ID_RESTORE_DEFAULTS, Configuration::OnRestoreDefaults)
wxEND_EVENT_TABLE()

Configuration::Configuration(wxWindow* parent, const wxString& title, const wxSize& size) {
    // Without a parent the sheet would adopt whatever window is active.
    Create(parent, ID_CONFIGURATION, title, wxDefaultPosition, size,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | (parent ? 0 : wxDIALOG_NO_PARENT));
    // wxID_OK is routed to OnOk by the event table, and OnOk decides whether the dialog closes.
    CreateButtons(wxOK | wxCANCEL);
    // Pages are appended in this order, which is the order of their tabs.
    BuildDeviceInfoPage();
    BuildMotorPage();
    BuildFeaturePage();
    BuildCloningPage();
    BuildEncoderPage();
    BuildSpindlePage();
    BuildPerformancePage();
    BuildDebugPage();
    // Comes last so the sheet is sized around the content of every page.
    LayoutDialog();
}
// clang-format on

wxPanel* Configuration::AddPage(ConfigurationId id, const wxString& title, wxBoxSizer*& sizer) {
    // The panel carries the page id, which is how Page() later finds it with FindWindow; the
    // caller receives the new vertical sizer through the reference and adds its controls to it.
    auto* page = new wxPanel(GetBookCtrl(), id);
    sizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(sizer);
    GetBookCtrl()->AddPage(page, title);
    return page;
}

wxPanel* Configuration::Page(ConfigurationId pageId) const {
    // Gives null when no child of the book has this id or when that child is not a panel.
    return dynamic_cast<wxPanel*>(GetBookCtrl()->FindWindow(pageId));
}

void Configuration::RemovePage(wxPanel* page) {
    // Removed, not deleted: Read() still reads its controls as filled.
    const int index = GetBookCtrl()->FindPage(page);
    // A page that is not in the book, for instance one removed before, gives wxNOT_FOUND, so a
    // second call for the same page does nothing.
    if (index != wxNOT_FOUND) {
        GetBookCtrl()->RemovePage(size_t(index));
        page->Hide();
    }
}

// Walks up from the control to the ancestor whose parent is the book control, which is the page
// panel, and lays out only that page; a control that is on no page gets no layout.
void Configuration::RelayoutPage(wxWindow* control) {
    for (wxWindow* w = control; w != nullptr; w = w->GetParent()) {
        if (w->GetParent() == GetBookCtrl()) {
            w->Layout();
            return;
        }
    }
}

bool Configuration::SetStepPulseWidth(int motor, int width) {
    if (motor < 0 || motor >= kMotorCount) {
        vexlLog::Write(LOG_ERROR, "cfg::SetStepPulseWidth() bad motor %d", motor);
        return false;
    }
    // Only an exact match of 5, 10 or 20 is accepted; for example width 10 matches index 1 and
    // ticks that motor's middle button.
    for (int i = 0; i < 3; ++i) {
        if (kPulseWidths[i] == width) {
            m_pulseWidth[motor][i]->SetValue(true);
            return true;
        }
    }
    vexlLog::Write(LOG_ERROR, "cfg::SetStepPulseWidth() bad width %d", width);
    return false;
}

// The motor index must be 0 to kMotorCount - 1, as it is not checked here. The 20 and 10 buttons
// are tested first, and anything else reads as 5, including a motor with none of the three ticked.
int Configuration::GetStepPulseWidth(int motor) const {
    if (m_pulseWidth[motor][2]->GetValue())
        return 20;
    if (m_pulseWidth[motor][1]->GetValue())
        return 10;
    return 5;
}

void Configuration::SelectPinOut(int selection) {
    // Any nonzero selection is taken as the swapped pin-out, so 5 becomes 1, which keeps the index
    // inside both the radio box and the label table.
    const int choice = selection == 0 ? 0 : 1;
    m_pinOut->SetSelection(choice);
    for (int motor = 0; motor < kMotorCount; ++motor)
        m_motorLabel[motor]->SetLabel(kPinOutLabels[choice][motor]);
    // New captions can change the sizes of the labels, so the page holding the pin-out box is laid
    // out again.
    RelayoutPage(m_pinOut);
}

namespace {

// The same min and max feed the spin range, the caption and the tooltip, so both format strings
// must take exactly two ints in that order; a literal percent sign is written %%, as in the
// duty-cycle caption.
void SetRangeTexts(wxSpinCtrl* spin, wxWindow* caption, int min, int max, const char* captionFmt,
                   const char* tipFmt) {
    spin->SetRange(min, max);
    caption->SetLabel(wxString::Format(captionFmt, min, max));
    spin->SetToolTip(wxString::Format(tipFmt, min, max));
}

} // namespace

void Configuration::SetPWMFreqRange() {
    // The caption is the third window of the PWM frequency group and reads "Hz (25 to 1000 Hz)".
    SetRangeTexts(m_pwmFreq, m_pwmFreqGroup[2], 25, 1000, "Hz (%d to %d Hz)",
                  "PWM Frequency in Hertz, allowable values are %d to %d");
}

void Configuration::SetPWMMinDutyCycleRange() {
    SetRangeTexts(m_duty, m_dutyGroup[2], 0, 50, "%% (%d to %d)",
                  "Minimum PWM duty cycle in percent, allowable values are %d to %d");
}

void Configuration::SetMaxPulseFreqRange() {
    SetRangeTexts(m_maxPulseFreq, m_pulseFreqGroup[2], 100, 25000, "Hz (%d to %d)",
                  "Maximum Pulse Frequency in Hz, allowable values are %d to %d");
}

void Configuration::SetEncoderLineCntRange() {
    // A minimum of 1 keeps a line count of zero out of the spin control.
    SetRangeTexts(m_encoderLines, m_encoderRange, 1, 5000, "Valid range %d to %d line/rev",
                  "Number of counts (i.e lines) per revolution.  This is NOT 'quadrature' counts, "
                  "which is 4 times the lines per revolution.  Valid range is %d to %d "
                  "lines/revolution.");
}

void Configuration::SetChargePumpFreqRange() {
    SetRangeTexts(m_cpFreq, m_cpFreqRange, 20, 15000, "Hz (%d to %d)",
                  "Charge Pump Frequency in Hertz, allowable values are %d to %d.\nMost devices "
                  "(VEXL products and the Gecko G540) work with the\ndefault value.");
}

void Configuration::SetChargePumpDefault() {
    // The stored default is read both by the button caption and by OnChargePumpDefault, so the
    // button reads "Set CP Freq to Default (12500 Hz)" and a click sets the spin control to 12500.
    m_chargePumpDefault = kChargePumpDefault;
    m_cpDefault->SetLabel(wxString::Format("Set CP Freq to Default (%d Hz)", m_chargePumpDefault));
    RelayoutPage(m_cpDefault);
}

void Configuration::SetExpandedInputs(bool enabled) {
    // The charge-pump controls are enabled exactly when the expanded-input mode is off. The
    // warning row is shown only when the mode is on and a warning text has been set, so an empty
    // label keeps it hidden.
    SetChargePumpControlsEnabled(!enabled);
    // The expanded-input mode takes over the charge-pump pin.
    m_featurePage->GetSizer()->Show(m_cpOutputWarningSizer,
                                    enabled && !m_cpOutputWarning->GetLabel().empty(), true);
    // Showing or hiding a sizer takes effect only once the page is laid out again.
    m_featurePage->Layout();
}

void Configuration::SetChargePumpControlsEnabled(bool enabled) {
    // The six charge-pump windows are always switched together; a later SetExpandedInputs(false)
    // enables them again, even after CustomizeForDevice has disabled them.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_cpFreqCaption, m_cpFreq, m_cpFreqRange,
                                                        m_cpDefault, m_cpOnEnabled, m_cpOnAlways})
        w->Enable(enabled);
}

// The host's folder as it comes, joined with the platform's separator; an
// absolute path that starts with the separator has it once after "file://".
wxString Configuration::HelpPageUrl(const wxString& machDir, const wxString& fileName) {
    const wxString sep(wxFILE_SEP_PATH);
    wxString dir = machDir;
    if (sep == "/" && dir.StartsWith(sep))
        dir.Remove(0, 1);
    // Only one trailing separator is dropped, so "C:\Host\\" keeps one of its two.
    if (dir.EndsWith(sep))
        dir.RemoveLast();
    return "file:///" + dir + sep + "Plugins" + sep + "VEXL-Zentrel-USB" + sep + fileName;
}

void Configuration::ShowHelpPage(const wxString& fileName) {
    // The buffer is zeroed first and its last byte forced to NUL after the call, so the text stays
    // terminated even if the host fills all 1024 bytes or writes nothing.
    char dir[kMachDirChars];
    std::memset(dir, 0, sizeof dir);
    const int status = mcCntlGetMachDir(m_instance, dir, kMachDirChars);
    dir[kMachDirChars - 1] = '\0';
    // The status is only logged; the browser is launched whatever folder was read.
    vexlLog::ReportHostStatus("ShowHelpPage mcCntlGetMachDir", status, LOG_ERROR);
    // The browser launcher reports its own failure.
    wxLaunchDefaultBrowser(HelpPageUrl(wxString::FromUTF8(dir), fileName));
}

void Configuration::OnUpdateFirmware(wxCommandEvent&) {
    // If the action is unset, the click has no effect; the status button below also logs that
    // case.
    if (m_actions.showFirmwareUpdate)
        m_actions.showFirmwareUpdate();
}

void Configuration::OnShowStatus(wxCommandEvent&) {
    if (m_actions.showStatusWindow)
        m_actions.showStatusWindow();
    else
        vexlLog::Write(LOG_ERROR, "ConfigurationDialog has undefined RealTimeStatusDialog");
}

void Configuration::OnPinOut(wxCommandEvent& event) {
    // The radio box event carries the selected index: 0 for normal and 1 for swapped.
    SelectPinOut(event.GetInt());
}

void Configuration::OnExpandedInputs(wxCommandEvent& event) {
    // Any item other than the first turns the expanded inputs on.
    SetExpandedInputs(event.GetInt() != 0);
}

void Configuration::OnChargePumpDefault(wxCommandEvent&) {
    // Uses the stored default that SetChargePumpDefault set, not the constant directly.
    m_cpFreq->SetValue(m_chargePumpDefault);
}

void Configuration::OnHelpEncoder(wxCommandEvent&) {
    ShowHelpPage("EncoderHelp.html");
}

void Configuration::OnHelpThreading(wxCommandEvent&) {
    ShowHelpPage("ThreadingHelp.html");
}

void Configuration::OnHelpRpm(wxCommandEvent&) {
    ShowHelpPage("SpindleRPMHelp.html");
}

void Configuration::OnSliderScroll(wxScrollEvent& event) {
    // For scroll events the event object is normally the slider; the lookup by id is a fallback
    // for events without one.
    auto* slider = dynamic_cast<wxSlider*>(event.GetEventObject());
    if (slider == nullptr)
        slider = dynamic_cast<wxSlider*>(FindWindow(event.GetId()));
    if (slider != nullptr) {
        // Snaps to the nearest multiple of the page size, with halves rounding up. With page size
        // 25, a value of 137 gives 25 * ((137 + 12) / 25) = 125, and 138 gives 150. A page size of
        // 0 or less uses a step of 1, which leaves the value unchanged.
        const int step = slider->GetPageSize() > 0 ? slider->GetPageSize() : 1;
        slider->SetValue(step * ((slider->GetValue() + step / 2) / step));
    }
}

void Configuration::OnSliderDefault(wxCommandEvent& event) {
    // Any id other than the jog and G-code buttons resets the startup slider; the event table
    // routes only the three default buttons here.
    switch (event.GetId()) {
    case ID_JOG_DEFAULT:
        m_jogSlider->SetValue(150);
        break;
    case ID_GCODE_DEFAULT:
        m_gcodeSlider->SetValue(250);
        break;
    default:
        m_startupSlider->SetValue(250);
        break;
    }
}

void Configuration::OnPacketLog(wxCommandEvent&) {
    // The include-packets box is usable only while packet logging is ticked.
    m_packetsWhileDisabled->Enable(m_packetLog->GetValue());
}

void Configuration::OnRestoreDefaults(wxCommandEvent&) {
    // Both radio boxes go back to their first item, and the seven logging boxes after them are
    // unticked.
    m_debugMode->SetSelection(0);
    m_debugDevice->SetSelection(0);
    for (wxCheckBox* box : {m_motionLog, m_positionLog, m_ioLog, m_packetLog, m_indexToLog,
                            m_timingToLog, m_encoderInputsToLog})
        box->SetValue(false);
    // The include-packets box keeps its tick; only its interlock follows.
    m_packetsWhileDisabled->Enable(false);
}
