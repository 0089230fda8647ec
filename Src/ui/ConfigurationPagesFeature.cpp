// The two "Feature Config" pages as built: the board features, and the
// VEXL-168's motor cloning (the dialog keeps one of them per device).
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Configuration.h"
#include "ConfigurationStyle.h"

// Builds four rows in a vertical sizer: the expanded-input choice with its notes, the charge-pump
// output warning row, the probe choice with its note, and the charge-pump box with frequency, mode
// buttons and pin warning. FillFeatures later changes texts, hides rows and lays out the page
// through the members kept here.
void Configuration::BuildFeaturePage() {
    wxBoxSizer* sizer = nullptr;
    wxPanel* page = AddPage(ID_PAGE_FEATURE, "Feature Config", sizer);
    // Kept so FillFeatures can lay the page out again after changing labels and hiding rows.
    m_featurePage = page;

    auto* expanded = new wxBoxSizer(wxHORIZONTAL);
    const wxString expandedChoices[] = {"Disable",
                                        "Enable (VEXL-390 J11 pins E, F, G and H available)"};
    // Item 0 is "Disable" and item 1 is "Enable", matching Choice(expandedInputs != 0) in
    // FillFeatures.
    m_expandedInputs =
        new wxRadioBox(page, ID_EXPANDED_INPUTS, "VEXL-390 Expanded Input Mode", wxDefaultPosition,
                       wxDefaultSize, 2, expandedChoices, 1, wxRA_SPECIFY_COLS);
    m_expandedInputs->SetToolTip("Enable or disable support for VEXL-390 Expanded Input mode");
    expanded->Add(m_expandedInputs, 0, wxRIGHT, 10);
    // The note, and under it what the mode needs: the model's own text
    // replaces the note on boards without the mode.
    auto* expandedNotes = new wxBoxSizer(wxVERTICAL);
    m_expandedNote = MakeBoldText(page, ID_EXPANDED_INPUTS_NOTE, "See notes to the right");
    expandedNotes->Add(m_expandedNote, 0, wxBOTTOM, 5);
    expandedNotes->Add(new wxStaticText(page, wxID_STATIC,
                                        "Expanded Input mode works ONLY when the Zentrel is "
                                        "connected to a VEXL-390\nthat is configured for "
                                        "\"Expanded Input\" mode. Otherwise pins 11, 12, 13\nand "
                                        "14 are copied to pins E, F, G and H in Mach4."));
    expanded->Add(expandedNotes, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(expanded, 0, wxALL, 5);

    // The sizer holds only the warning, so SetWarningText can hide or show the whole row through
    // it.
    m_cpOutputWarningSizer = new wxBoxSizer(wxVERTICAL);
    // Both branches of FillFeatures replace this text: with the model's charge-pump output
    // warning, or with an empty string that hides the row.
    m_cpOutputWarning =
        MakeWarningText(page, ID_CP_OUTPUT_WARNING, "Place holder for CP Output mapping warning");
    m_cpOutputWarningSizer->Add(m_cpOutputWarning, 0, wxALL, 5);
    sizer->Add(m_cpOutputWarningSizer, 0, wxLEFT | wxRIGHT, 5);

    auto* probe = new wxBoxSizer(wxHORIZONTAL);
    const wxString probeChoices[] = {"Disable (normal pull-up on Pin 15)",
                                     "Enable (strong pull-up on Pin 15)"};
    // Item 0 is "Disable" and item 1 is "Enable"; FillFeatures selects item 1 for any nonzero
    // value.
    m_zoduderir =
        new wxRadioBox(page, ID_ZODUDERIR, "Zoduderir-Style Probe Configuration With LED",
                       wxDefaultPosition, wxDefaultSize, 2, probeChoices, 1, wxRA_SPECIFY_COLS);
    m_zoduderir->SetToolTip("Select whether a Zoduderir Probe is connected to Pin 15");
    probe->Add(m_zoduderir, 0, wxRIGHT, 10);
    m_zoduderirNote = MakeBoldText(page, ID_ZODUDERIR_NOTE,
                                   "The Zentrel-USB version that is currently\nconnected does not "
                                   "support a software-controlled\nprobe configuration.");
    probe->Add(m_zoduderirNote, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(probe, 0, wxALL, 5);

    // The charge-pump controls are children of the static box, which is why FillFeatures takes the
    // pin warning's background from GetParent().
    auto* cpBox = new wxStaticBoxSizer(wxVERTICAL, page, "Charge Pump Configuration");
    wxWindow* box = cpBox->GetStaticBox();
    auto* freq = new wxBoxSizer(wxHORIZONTAL);
    m_cpFreqCaption = new wxStaticText(box, ID_CP_FREQ_CAPTION, " Frequency");
    freq->Add(m_cpFreqCaption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // Built with range 100..15000 and kChargePumpDefault. FillFeatures sets the range and default
    // before the stored frequency.
    m_cpFreq = new wxSpinCtrl(box, ID_CP_FREQ, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, 100, 15000, kChargePumpDefault);
    m_cpFreq->SetToolTip("Charge Pump  Frequency in Hertz, allowable values are MIN to MAX");
    freq->Add(m_cpFreq, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_cpFreqRange = new wxStaticText(box, ID_CP_FREQ_RANGE, "Hz (MIN to MAX Hz)");
    freq->Add(m_cpFreqRange, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 15);
    m_cpDefault = new wxButton(box, ID_CP_DEFAULT, "Set CP Freq to Default (12500)");
    m_cpDefault->SetToolTip("Click to restore the default Charge Pump Frequency setting");
    freq->Add(m_cpDefault, 0, wxALIGN_CENTER_VERTICAL);
    cpBox->Add(freq, 0, wxALL, 5);
    // wxRB_GROUP starts a group that m_cpOnAlways joins. FillFeatures checks one of the two, and
    // Read reads only m_cpOnAlways.
    m_cpOnEnabled =
        new wxRadioButton(box, ID_CP_ON_ENABLED, "Charge Pump On only when Machine is Enabled",
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_cpOnEnabled->SetToolTip("Enables the Charge Pump output whenever Mach4 is \"enabled\",\n"
                              "which means no E-Stop condition.  This is the normal setting.");
    cpBox->Add(m_cpOnEnabled, 0, wxALL, 5);
    m_cpOnAlways = new wxRadioButton(box, ID_CP_ON_ALWAYS, "Charge Pump On Always (use for G540)");
    m_cpOnAlways->SetToolTip("Enables the Charge Pump output whenever Mach4 is running.\n"
                             "This is recommended ONLY IF you are using a Gecko G540.");
    cpBox->Add(m_cpOnAlways, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // Works like the output warning sizer: FillFeatures empties the warning on models with a
    // charge pump, which hides the row.
    m_cpPinWarningSizer = new wxBoxSizer(wxVERTICAL);
    m_cpPinWarning =
        MakeWarningText(box, ID_CP_PIN_WARNING, "Place holder for CP pin assignment warning");
    m_cpPinWarningSizer->Add(m_cpPinWarning, 0, wxALL, 5);
    cpBox->Add(m_cpPinWarningSizer, 0);
    sizer->Add(cpBox, 0, wxEXPAND | wxALL, 5);
}

// Uses the same "Feature Config" title as BuildFeaturePage, and m_cloningPage is kept beside
// m_featurePage.
void Configuration::BuildCloningPage() {
    wxBoxSizer* sizer = nullptr;
    wxPanel* page = AddPage(ID_PAGE_CLONING, "Feature Config", sizer);
    m_cloningPage = page;

    // Item 0 is "Enable" and item 1 is "Disable", so Fill passes !clonedSteps and Read maps
    // selection 0 to true. Each & marks the next letter as the keyboard mnemonic.
    const wxString choices[] = {"&Enable (Motor3A and Motor3B steps enabled)",
                                "&Disable (Motor3A and Motor3B steps disabled)"};
    m_cloning = new wxRadioBox(page, ID_CLONING, "VEXL-168 Hardware Motor Cloning",
                               wxDefaultPosition, wxDefaultSize, 2, choices, 1, wxRA_SPECIFY_COLS);
    m_cloning->SetToolTip("Enable or disable the hardware cloned step signals, see text for more "
                          "information");
    sizer->Add(m_cloning, 0, wxALL, 5);
    // Each note becomes its own static text with its line breaks written in, added one under
    // another with a 5 px border.
    const char* notes[] = {
        "DISABLE motor cloning when a VEXL-395, VEXL-381 or G540 is connected to ribbon header "
        "J6.\n"
        "ENABLE it when you use the \"Motor 3A\" and \"Motor 3B\" screw terminals at J10 and J11,\n"
        "or when two VEXL-380s are connected to J6.",
        "When enabled, copies of motor 3's step and direction signals appear on the \"Motor 3A\"\n"
        "and \"Motor 3B\" screw terminals and on ribbon header J6, where they conflict with the\n"
        "VEXL-395, VEXL-381 and G540.",
        "Motor 3 itself stays available whichever you choose.",
    };
    for (const char* note : notes)
        sizer->Add(new wxStaticText(page, wxID_STATIC, note), 0, wxALL, 5);
}
