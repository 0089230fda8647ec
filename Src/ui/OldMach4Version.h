// The start-up advisory for a host build older than the one current at this
// plug-in's release: a request to upgrade, with links to the release notes
// and to the host's installers, and one OK button.
#pragma once

#include <wx/dialog.h>

#include "HostApi.h"

class wxBoxSizer;
class wxButton;
class wxHyperlinkCtrl;
class wxStaticText;

// The places the links name.
constexpr const char* kVexlSiteName = "www.vexl-controls.example";
constexpr const char* kVexlReleaseNotesUrl =
    "https://www.vexl-controls.example/downloads/Mach4/Mach4-ReleaseNotes.txt";
constexpr const char* kVexlMach4DownloadsUrl = "https://www.vexl-controls.example/downloads/Mach4/";
constexpr const char* kHostMakerSiteName = "www.machhost.example";
constexpr const char* kHostMakerDownloadsUrl = "https://www.machhost.example/downloads/";

class OldMach4Version : public wxDialog {
public:
    enum {
        ID_DIALOG = 10000,
        ID_RELEASE_NOTES_LINK = 10001,
        ID_VEXL_DOWNLOADS_LINK = 10002,
        ID_HOST_DOWNLOADS_LINK = 10003,
    };

    explicit OldMach4Version(const wxString& title);

    // Replaces the placeholder text and refits the window around it.
    void SetBodyText(const wxString& text);
    wxString BodyText() const;
    // Keyboard users land on OK first, not on a link that opens a browser.
    void MoveOkAheadOfLinks();

    wxStaticText* Body() const { return m_bodyText; }
    wxHyperlinkCtrl* ReleaseNotesLink() const { return m_releaseNotesLink; }
    wxButton* OkButton() const { return m_okButton; }

private:
    wxBoxSizer* m_mainSizer = nullptr;
    wxStaticText* m_bodyText = nullptr;
    wxHyperlinkCtrl* m_releaseNotesLink = nullptr;
    wxButton* m_okButton = nullptr;
};

// The body text for the build current at release and the host's build.
wxString OldMach4VersionText(int currentBuild, int hostBuild);

// The dialog as start-up shows it: titled "VEXL-Zentrel-USB Plug-In Init",
// the builds in its text, OK first in the tab order. The caller owns it.
OldMach4Version* BuildOldMach4VersionDialog(int currentBuild, int hostBuild);
// What start-up does for an old host build: builds that dialog and shows it
// modally; returns when it is closed. In an unattended run the dialog is
// recorded and answered instead. GUI thread only.
void ShowOldMach4VersionDialog(MINSTANCE inst, int currentBuild, int hostBuild);
