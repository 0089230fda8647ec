// The encoder page's interlocks: which fields a mode uses, and the page as a
// whole on boards without an encoder interface.
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Configuration.h"

namespace {

bool HasCountsPerRev(int mode) {
    // Modes 2, 4, 5 and 6 use a line count, modes 1, 2 and 5 are quadrature, and modes 3, 4 and 6
    // are single-direction. Mode 2 therefore enables the line count and the reversed box but not
    // the polarity, and mode 0 disables all three.
    return mode == 2 || mode == 4 || mode == 5 || mode == 6;
}
bool IsQuadrature(int mode) {
    return mode == 1 || mode == 2 || mode == 5;
}
bool IsUniDirectional(int mode) {
    return mode == 3 || mode == 4 || mode == 6;
}

} // namespace

void Configuration::ApplyEncoderMode(int mode) {
    m_encoderLines->Enable(HasCountsPerRev(mode));
    m_encoderReversed->Enable(IsQuadrature(mode));
    m_encoderPolarity->Enable(IsUniDirectional(mode));
}

int Configuration::SelectedEncoderMode() const {
    // Starts at 1: mode 0 is the fallback when none of buttons 1 to 6 is ticked, so button 0's own
    // state is never read.
    for (int mode = 1; mode < kEncoderModeCount; ++mode) {
        if (m_encoderMode[mode]->GetValue())
            return mode;
    }
    return 0;
}

void Configuration::SetEncoderAvailable(bool available, const wxString& connector) {
    m_encoderBox->SetLabel(connector.empty() ? wxString("Encoder Setup")
                                             : connector + " Connector/Encoder Setup");
    for (wxWindow* cell : m_encoderTable)
        cell->Enable(available);
    for (wxRadioButton* button : m_encoderMode)
        button->Enable(available);
    m_encoderCountsCaption->Enable(available);
    m_encoderRange->Enable(available);
    m_encoderUnsupported->Show(!available);
    // The fields that depend on the mode are derived again from the current selection.
    ApplyEncoderMode(SelectedEncoderMode());
    RelayoutPage(m_encoderBox);
}

void Configuration::OnEncoderMode(wxCommandEvent& event) {
    // The mode is the button's offset from ID_ENCODER_MODE, matching the range in the event table;
    // the RPM choices are refreshed afterwards.
    ApplyEncoderMode(event.GetId() - ID_ENCODER_MODE);
    UpdateRpmChoices();
}
