/*
 * Builds a one-page property sheet showing the seven version values, a button to the real-time
 * status window, the link's health, an incident report button and a warning panel for a disabled
 * plug-in. The setters fill these after construction, and each one lays out the page and then the
 * dialog again, since new texts change the sizes. OK and closing the window both go through
 * CloseWindow, which marks the dialog as closing before destroying it.
 */
#include "DiagnosticsDialog.h"

#include <string>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "DebugLog.h"
#include "DialogText.h"
#include "RealTimeStatusBase.h"
#include "VersionReport.h"

namespace {

// Both texts go through the translation lookup when their labels are made.
constexpr const char* kWarningHeading = "**WARNING**";
constexpr const char* kWarningText =
    "The VEXL-Zentrel-USB Plug-In is currently *DISABLED*.\n\nNone of the diagnostic functions "
    "will work until you re-enable the\nplug-in and re-start Mach4.\n\nTo re-enable it, go to "
    "the \"Configure\" menu, select \"Mach...\" and click on\nthe \"Plugins\" tab. Click on the "
    "red \"X\" next to the VEXL-Zentrel-USB\nplug-in to change it to a green check mark. Then "
    "click on the \"General\"\ntab and select \"ZentrelUSB\" as the Motion Device.\n\nClick on OK, "
    "then exit Mach4 and re-start it.";

const wxColour kWarningRed(204, 0, 5);
const wxColour kWarningYellow(255, 255, 0);

} // namespace

DiagnosticsDialog::DiagnosticsDialog() {
    // Without a parent: the sheet would otherwise adopt the active window
    // (an earlier diagnostics window) and go when that one is closed.
    Create(nullptr, wxID_ANY, _("Diagnostics"), wxDefaultPosition, wxSize(399, 299),
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxDIALOG_NO_PARENT);
    SetTitle("VEXL-Zentrel-USB" + _(" Diagnostics"));
    // Only an OK button; its click is bound to OnOk below.
    CreateButtons(wxOK);

    auto* page = new wxPanel(GetBookCtrl(), wxID_ANY);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(pageSizer);

    // Zero rows: the grid grows a row for each caption and value pair added.
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    pageSizer->Add(grid, 0, wxALL, 5);
    // Indexes kVersionReportCaptions, which has seven entries, so kValueCount must stay equal to
    // that count.
    for (int i = 0; i < kValueCount; ++i) {
        grid->Add(new wxStaticText(page, wxID_STATIC, _(kVersionReportCaptions[i])), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        m_values[i] = new wxStaticText(page, wxID_STATIC, _("Unknown"));
        grid->Add(m_values[i], 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }

    pageSizer->Add(new wxStaticLine(page, wxID_STATIC), 0, wxEXPAND | wxALL, 5);
    m_statusButton = new wxButton(page, wxID_ANY, _("Show Real-Time Input/Output Status"));
    pageSizer->Add(m_statusButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The link's health and the user's incident report.
    m_linkHealthLabel = new wxStaticText(page, wxID_STATIC, _("Link health: not known"));
    pageSizer->Add(m_linkHealthLabel, 0, wxALL, 5);
    m_incidentButton = new wxButton(page, wxID_ANY, _("Save Incident Report"));
    // Stays disabled until SetIncidentTools supplies a report writer.
    m_incidentButton->Enable(false);
    pageSizer->Add(m_incidentButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_incidentLabel = new wxStaticText(page, wxID_STATIC, wxEmptyString);
    pageSizer->Add(m_incidentLabel, 0, wxALL, 5);

    m_warningPanel = new wxPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    m_warningPanel->SetBackgroundColour(kWarningYellow);
    auto* warningSizer = new wxBoxSizer(wxVERTICAL);
    m_warningPanel->SetSizer(warningSizer);
    auto* heading = new wxStaticText(m_warningPanel, wxID_STATIC, _(kWarningHeading));
    heading->SetFont(BoldGuiFont());
    auto* text = new wxStaticText(m_warningPanel, wxID_STATIC, _(kWarningText));
    // Both labels get the same colours and border; only the heading is bold.
    for (wxStaticText* label : {heading, text}) {
        label->SetForegroundColour(kWarningRed);
        label->SetBackgroundColour(kWarningYellow);
        warningSizer->Add(label, 0, wxALL, 5);
    }
    pageSizer->Add(m_warningPanel, 0, wxEXPAND | wxALL, 5);

    GetBookCtrl()->AddPage(page, _("Device Info"));
    // Fits the dialog to the finished page before any setter changes it.
    LayoutDialog();

    m_statusButton->Bind(wxEVT_BUTTON, &DiagnosticsDialog::OnShowStatus, this);
    m_incidentButton->Bind(wxEVT_BUTTON, &DiagnosticsDialog::OnSaveIncident, this);
    Bind(wxEVT_BUTTON, &DiagnosticsDialog::OnOk, this, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, &DiagnosticsDialog::OnClose, this);
}

void DiagnosticsDialog::SetValues(const VersionReport& report) {
    // The order must match the captions: build, screen set, device, serial number, plug-in,
    // bootloader and firmware version.
    const std::string* texts[kValueCount] = {
        &report.machBuild,       &report.screenSet,     &report.device,
        &report.serialNumber,    &report.pluginVersion, &report.bootloaderVersion,
        &report.firmwareVersion,
    };
    for (int i = 0; i < kValueCount; ++i)
        m_values[i]->SetLabel(wxString::FromUTF8(*texts[i]));
    // Longer values than "Unknown" need their room.
    GetBookCtrl()->GetCurrentPage()->Layout();
    LayoutDialog();
}

void DiagnosticsDialog::SetPluginEnabled(bool enabled) {
    // The warning is visible only while the plug-in is disabled, and the status button usable only
    // while it is enabled.
    m_warningPanel->Show(!enabled);
    m_statusButton->Enable(enabled);
    // Without the warning the page is much smaller: forget the sizes the
    // first layout fixed and fit again.
    GetBookCtrl()->GetCurrentPage()->Layout();
    GetBookCtrl()->InvalidateBestSize();
    SetMinSize(wxDefaultSize);
    LayoutDialog();
}

void DiagnosticsDialog::SetIncidentTools(std::function<std::string()> linkHealth,
                                         std::function<std::string()> saveIncidentReport) {
    m_linkHealth = std::move(linkHealth);
    m_saveIncidentReport = std::move(saveIncidentReport);
    // The health text is read now and again after each save in OnSaveIncident.
    if (m_linkHealth)
        m_linkHealthLabel->SetLabel(wxString::FromUTF8(m_linkHealth().c_str()));
    // An empty std::function converts to false, so no writer leaves the button disabled.
    m_incidentButton->Enable(bool(m_saveIncidentReport));
    GetBookCtrl()->GetCurrentPage()->Layout();
    LayoutDialog();
}

void DiagnosticsDialog::OnSaveIncident(wxCommandEvent&) {
    if (!m_saveIncidentReport)
        return;
    const std::string path = m_saveIncidentReport();
    // An empty path counts as failure; otherwise the path is shown after "Written: ".
    m_incidentLabel->SetLabel(path.empty() ? _("No incident report could be written")
                                           : wxString::FromUTF8(("Written: " + path).c_str()));
    if (m_linkHealth)
        m_linkHealthLabel->SetLabel(wxString::FromUTF8(m_linkHealth().c_str()));
    GetBookCtrl()->GetCurrentPage()->Layout();
    LayoutDialog();
}

void DiagnosticsDialog::OnShowStatus(wxCommandEvent&) {
    // Without a status window set through SetStatusWindow, the click only logs an error.
    if (m_statusWindow == nullptr)
        vexlLog::Write(LOG_ERROR, "DiagnosticsDialog has undefined RealTimeStatusDialog");
    else
        m_statusWindow->ShowAndRaise();
}

// Each request opens a new window, so a closed one is of no further use.
void DiagnosticsDialog::OnOk(wxCommandEvent&) {
    CloseWindow();
}
void DiagnosticsDialog::OnClose(wxCloseEvent&) {
    CloseWindow();
}

void DiagnosticsDialog::CloseWindow() {
    // Set before Destroy, which only schedules deletion, so Closing() reports the window as going
    // while it still exists.
    m_closing = true;
    Destroy();
}
