/*
 * Builds the advisory shown when the host's simulator plug-in is enabled beside this one: a yellow
 * warning panel, a two-column list of the steps that disable it, and a single OK button.
 * BuildSimPluginEnabledDialog creates it and puts OK first in the tab order.
 * ShowSimPluginEnabledDialog then either answers it through BoxAutomation and deletes it, or hands
 * it to the safeWxDialog wrapper to display. WarningText joins the same strings the panel shows,
 * so a record of the dialog matches the screen.
 */
#include "SIMPluginEnabled.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "BoxAutomation.h"
#include "DialogText.h"
#include "SafeMessage.h"

namespace {

constexpr const char* kWarningHeading = "WARNING:\nThe SIM plug-in is enabled.";
constexpr const char* kWarningText =
    "Having the SIM plug-in AND the VEXL-Zentrel plug-in enabled may cause\nthe system to behave "
    "in unexpected ways.  Please disable the SIM plug-in.";

// One row of the step list; twoLines is set for exactly the texts that hold an embedded newline,
// so their number lines up with the first line.
struct Step {
    const char* number;
    const char* text;
    bool twoLines; // its number sits at the top of the cell
};

constexpr Step kSteps[] = {
    {"(1)", "Go to the \"Configure\" menu and select \"Mach...\" (NOT \"Plugins...\")", false},
    {"(2)", "In the \"Mach Configuration\" dialog click on the \"Plugins\" tab", false},
    {"(3)",
     "Click on the green check mark next to the Simulator plug-in to change\nit to a  red \"X\"",
     true},
    {"(4)",
     "You will see a warning saying \"A restart is required for this change to\ntake effect\". "
     "Click on OK to close that warning.",
     true},
    {"(5)", "Click on OK again to close the configuration dialog", false},
    {"(6)", "Exit Mach4", false},
    {"(7)", "Restart Mach4", false},
};

const wxColour kYellow(255, 255, 0);

} // namespace

SIMPluginEnabled::SIMPluginEnabled(const wxString& title, const wxSize& size)
    : wxDialog(nullptr, ID_DIALOG, title, wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxTAB_TRAVERSAL) {
    const wxFont bold = BoldGuiFont();
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);

    auto* warningBox = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(warningBox, 0, wxEXPAND | wxALL, 5);
    m_warningPanel = new wxPanel(this, ID_WARNING_PANEL, wxDefaultPosition, wxDefaultSize,
                                 wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    // The labels added below get the same yellow, so the panel reads as one block.
    m_warningPanel->SetBackgroundColour(kYellow);
    warningBox->Add(m_warningPanel, 0, wxEXPAND | wxALL, 5);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_warningPanel->SetSizer(panelSizer);
    for (const char* text : {kWarningHeading, kWarningText}) {
        // _() looks the stored English text up at run time, so these constants are the keys a
        // translation catalogue must carry.
        auto* label = new wxStaticText(m_warningPanel, wxID_STATIC, _(text));
        label->SetFont(bold);
        label->SetBackgroundColour(kYellow);
        panelSizer->Add(label, 0, wxEXPAND | wxALL, 5);
    }

    auto* toDisable = new wxStaticText(this, wxID_STATIC, _("To disable the SIM plug-in:"));
    mainSizer->Add(toDisable, 0, wxEXPAND | wxALL, 10);

    // Zero rows and two columns: rows are added as cells arrive, number cell then text cell, so
    // each pair of Add calls must keep that order.
    auto* steps = new wxFlexGridSizer(0, 2, 0, 0);
    mainSizer->Add(steps, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    for (const Step& step : kSteps) {
        auto* number = new wxStaticText(this, wxID_STATIC, _(step.number));
        steps->Add(
            number, 0,
            (step.twoLines ? wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP : wxALIGN_CENTER) | wxALL, 5);
        auto* text = new wxStaticText(this, wxID_STATIC, _(step.text));
        steps->Add(text, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }

    auto* line =
        new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    mainSizer->Add(line, 0, wxEXPAND | wxALL, 5);

    // Realize must follow AddButton to place the buttons in the sizer.
    auto* buttons = new wxStdDialogButtonSizer;
    m_okButton = new wxButton(this, wxID_OK, _("&OK"));
    m_okButton->SetDefault();
    buttons->AddButton(m_okButton);
    buttons->Realize();
    mainSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Replaces the size given to the constructor with the size the content needs and makes that
    // the minimum.
    mainSizer->SetSizeHints(this);
    Centre(wxBOTH);
}

void SIMPluginEnabled::MoveOkAheadOfWarning() {
    // Only the keyboard order changes; the panel keeps its place on screen.
    m_okButton->MoveBeforeInTabOrder(m_warningPanel);
}

wxString SIMPluginEnabled::WarningText() const {
    // Joined by a newline as the two labels stack; the heading's own newline carries through.
    return _(kWarningHeading) + "\n" + _(kWarningText);
}

SIMPluginEnabled* BuildSimPluginEnabledDialog() {
    auto* dialog = new SIMPluginEnabled(_("SIM Plug-in Enabled"), wxSize(400, 300));
    dialog->MoveOkAheadOfWarning();
    return dialog;
}

void ShowSimPluginEnabledDialog(MINSTANCE inst) {
    SIMPluginEnabled* dialog = BuildSimPluginEnabledDialog();
    // The dialog is never shown on this path, so it is deleted here instead of by the wrapper.
    if (BoxAutomation::Enabled()) {
        // Unattended: recorded with what the user would read, and answered.
        BoxAutomation::Answer(Utf8(dialog->GetTitle()), Utf8(dialog->WarningText()), "OK");
        delete dialog;
        return;
    }
    // The wrapper takes the dialog and deletes it; the answer changes nothing.
    // An instance handle's low byte is the instance number the wrapper wants.
    safeWxDialog box(inst & 0xFF, dialog);
    // Returns once the user has closed the dialog.
    box.Display();
}
