/*
 * Builds and shows the start-up advisory for an outdated host build. The constructor lays out the
 * whole dialog with a generic body text. BuildOldMach4VersionDialog then sets the final title,
 * swaps in the text from OldMach4VersionText with both build numbers, and moves OK ahead of the
 * links in tab order. ShowOldMach4VersionDialog either answers that finished dialog through
 * BoxAutomation and deletes it, or hands it to safeWxDialog to display.
 */
#include "OldMach4Version.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "BoxAutomation.h"
#include "DialogText.h"
#include "SafeMessage.h"

namespace {

// The body the constructor shows; SetBodyText replaces it with the text formatted for the actual
// builds.
constexpr const char* kPlaceholderText =
    "As of the release of this plug-in, the current Mach4 version was Build XXXXXX.\nYou appear "
    "to be running an earlier version (build XXXX).  While the\nVEXL-Zentrel-USB  plug-in will "
    "work with this older Mach4 version,\nwe recommend upgrading to the most-recent version of "
    "Mach4.";

} // namespace

OldMach4Version::OldMach4Version(const wxString& title)
    : wxDialog(nullptr, ID_DIALOG, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxTAB_TRAVERSAL) {
    // Fetched once and shared by the "WARNING:" caption and the updates box caption.
    const wxFont bold = BoldGuiFont();
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    // The dialog owns the sizer from here on. Everything added below is measured by the
    // SetSizeHints call at the end of the constructor.
    SetSizer(m_mainSizer);

    // The request to upgrade and where to read about the builds.
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 with centre alignment keeps the text column at its natural width, centred,
    // instead of stretched.
    m_mainSizer->Add(column, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* warning = new wxStaticText(this, wxID_STATIC, _("WARNING:"));
    warning->SetFont(bold);
    column->Add(warning, 0, wxEXPAND | wxALL, 5);

    m_bodyText = new wxStaticText(this, wxID_STATIC, _(kPlaceholderText));
    column->Add(m_bodyText, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // The label joins translated pieces with the site name, which itself is not translated.
    m_releaseNotesLink = new wxHyperlinkCtrl(
        this, ID_RELEASE_NOTES_LINK,
        _("Click here to see the Mach4 version information") + _(" (on ") + kVexlSiteName + ")",
        kVexlReleaseNotesUrl, wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE);
    column->Add(m_releaseNotesLink, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* orGoTo = new wxStaticText(
        this, wxID_STATIC,
        _("Or go to ") + kVexlSiteName +
            _(" and then click on the \"Mach4 Downloads\"\nlink in the upper right corner, then "
              "click on the \"Mach4 Release Notes\" link."));
    column->Add(orGoTo, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // A fixed 5x5 spacer separating the upgrade request from the updates box.
    m_mainSizer->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);

    // Where the installers are. The controls are the box's siblings so that
    // they keep the normal font while the caption is bold.
    auto* updatesBox = new wxStaticBox(this, wxID_ANY, _("Get Mach4 Updates"));
    updatesBox->SetFont(bold);
    // Only the box caption gets the bold font; its contents are created as children of the dialog.
    auto* updates = new wxStaticBoxSizer(updatesBox, wxVERTICAL);
    m_mainSizer->Add(updates, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* useEither =
        new wxStaticText(this, wxID_STATIC,
                         _("To download the latest Mach4 installer, use either VEXL or ") +
                             kHostMakerSiteName + _(" link below:"));
    updates->Add(useEither, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Label and target are the same string, so the user reads the address the link opens.
    auto* vexlDownloads = new wxHyperlinkCtrl(this, ID_VEXL_DOWNLOADS_LINK, kVexlMach4DownloadsUrl,
                                              kVexlMach4DownloadsUrl, wxDefaultPosition,
                                              wxDefaultSize, wxHL_DEFAULT_STYLE);
    updates->Add(vexlDownloads, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* hostDownloads = new wxHyperlinkCtrl(this, ID_HOST_DOWNLOADS_LINK, kHostMakerDownloadsUrl,
                                              kHostMakerDownloadsUrl, wxDefaultPosition,
                                              wxDefaultSize, wxHL_DEFAULT_STYLE);
    updates->Add(hostDownloads, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_mainSizer->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Realize must follow AddButton; it arranges the buttons the way the platform expects.
    auto* buttons = new wxStdDialogButtonSizer;
    m_okButton = new wxButton(this, wxID_OK, _("&OK"));
    // Makes Enter press OK.
    m_okButton->SetDefault();
    buttons->AddButton(m_okButton);
    buttons->Realize();
    m_mainSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Sets the minimum size and fits the window to its contents. Centring comes after because it
    // uses that final size.
    m_mainSizer->SetSizeHints(this);
    Centre(wxBOTH);
}

// m_bodyText exists only once the constructor has run, so this cannot be called earlier.
void OldMach4Version::SetBodyText(const wxString& text) {
    m_bodyText->SetLabel(text);
    // The new text may be wider than the placeholder: fit again so that
    // nothing is cut, and keep the window centred.
    m_mainSizer->SetSizeHints(this);
    Layout();
    Centre(wxBOTH);
}

// Used by the unattended path to record the same text a user would read.
wxString OldMach4Version::BodyText() const {
    return m_bodyText->GetLabel();
}

void OldMach4Version::MoveOkAheadOfLinks() {
    // The release-notes link is the first control created that can take focus, so placing OK
    // before it makes OK first in the tab order.
    m_okButton->MoveBeforeInTabOrder(m_releaseNotesLink);
}

// Produces the same wording as the constructor's text with the builds filled in. For example, 5000
// and 4600 give "...was Build 5000..." and "...(build 4600)...".
wxString OldMach4VersionText(int currentBuild, int hostBuild) {
    return wxString::Format(
        "As of the release of this plug-in, the current Mach4 version was Build %d.\nYou appear "
        "to be running an earlier version (build %d).  While the\nVEXL-Zentrel-USB plug-in will "
        "work with this older Mach4 version,\nwe recommend upgrading to the most-recent version of "
        "Mach4.",
        currentBuild, hostBuild);
}

OldMach4Version* BuildOldMach4VersionDialog(int currentBuild, int hostBuild) {
    auto* dialog = new OldMach4Version(_("Old Mach4 Version"));
    dialog->SetTitle("VEXL-Zentrel-USB Plug-In Init");
    // Runs after construction so the refit in SetBodyText measures the real text rather than the
    // generic one.
    dialog->SetBodyText(OldMach4VersionText(currentBuild, hostBuild));
    dialog->MoveOkAheadOfLinks();
    return dialog;
}

void ShowOldMach4VersionDialog(MINSTANCE inst, int currentBuild, int hostBuild) {
    // Built in both branches, so the automation records exactly the title and text a user would
    // see.
    OldMach4Version* dialog = BuildOldMach4VersionDialog(currentBuild, hostBuild);
    if (BoxAutomation::Enabled()) {
        // Unattended: recorded with what the user would read, and answered.
        BoxAutomation::Answer(Utf8(dialog->GetTitle()), Utf8(dialog->BodyText()), "OK");
        // No wrapper took the dialog on this path, so it is deleted here without ever being shown.
        delete dialog;
        return;
    }
    // The wrapper takes the dialog and deletes it; the answer changes nothing.
    // An instance handle's low byte is the instance number the wrapper wants.
    safeWxDialog box(inst & 0xFF, dialog);
    // Modal: returns only once the dialog is closed.
    box.Display();
}
