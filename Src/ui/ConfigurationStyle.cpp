/*
 * Builds the styled controls the configuration dialog's pages share: red-on-yellow warning labels
 * and panels, bold headings, headed notes and pale yellow help buttons. Both label makers set
 * colours and font before calling SetFittedLabel, because the fitted size is measured in whatever
 * font the label has at that moment.
 */
#include "ConfigurationStyle.h"

#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "DialogText.h"

void SetFittedLabel(wxStaticText* label, const wxString& text) {
    label->SetLabel(text);
    // The toolkit measures a label in the font it had before ours was
    // applied; a bold text measured in the normal font wraps and is cut off.
    wxScreenDC dc;
    dc.SetFont(label->GetFont());
    const wxSize extent = dc.GetMultiLineTextExtent(label->GetLabelText());
    // An empty text drops the fixed minimum; otherwise the measured extent gets a 2-pixel margin,
    // so 120x15 becomes 122x17.
    label->SetMinSize(text.empty() ? wxDefaultSize : extent + wxSize(2, 2));
    // Drops the cached best size so the next layout asks the label again.
    label->InvalidateBestSize();
}

wxStaticText* MakeWarningText(wxWindow* parent, int id, const wxString& text, bool bold) {
    auto* label = new wxStaticText(parent, id, wxEmptyString);
    label->SetForegroundColour(kConfigWarningRed);
    label->SetBackgroundColour(kConfigWarningYellow);
    if (bold)
        label->SetFont(BoldGuiFont());
    // Called after the font is set, so a bold warning is measured bold.
    SetFittedLabel(label, text);
    return label;
}

wxPanel* MakeWarningPanel(wxWindow* parent, int id, const wxString& heading, const wxString& text) {
    auto* panel = new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize,
                              wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(kConfigWarningYellow);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(sizer);
    // The heading has a border on all sides and the text none on top, so only the heading's 4
    // pixels separate the two.
    sizer->Add(MakeWarningText(panel, wxID_STATIC, heading), 0, wxALIGN_CENTER_HORIZONTAL | wxALL,
               4);
    sizer->Add(MakeWarningText(panel, wxID_STATIC, text), 0,
               wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    return panel;
}

wxStaticText* MakeBoldText(wxWindow* parent, int id, const wxString& text) {
    auto* label = new wxStaticText(parent, id, wxEmptyString);
    label->SetFont(BoldGuiFont());
    SetFittedLabel(label, text);
    return label;
}

void AddHeadedNote(wxWindow* parent, wxSizer* sizer, const wxString& heading,
                   const wxString& text) {
    sizer->Add(MakeBoldText(parent, wxID_STATIC, heading), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    sizer->Add(new wxStaticText(parent, wxID_STATIC, text), 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
}

wxButton* MakeHelpButton(wxWindow* parent, int id, const wxString& label, const wxString& tip) {
    auto* button = new wxButton(parent, id, label);
    button->SetBackgroundColour(kConfigHelpYellow);
    button->SetToolTip(tip);
    return button;
}
