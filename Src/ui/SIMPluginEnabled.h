// The start-up advisory for the host's simulator plug-in enabled beside this
// one: a warning on yellow and the seven steps that disable it.
#pragma once

#include <wx/dialog.h>

#include "HostApi.h"

class wxButton;
class wxPanel;

class SIMPluginEnabled : public wxDialog {
public:
    enum {
        ID_DIALOG = 10000,
        ID_WARNING_PANEL = 10001,
    };

    SIMPluginEnabled(const wxString& title, const wxSize& size);

    // Keyboard users land on OK first, not in the warning panel.
    void MoveOkAheadOfWarning();
    // The warning as the user reads it first, for records of the dialog.
    wxString WarningText() const;

    wxPanel* WarningPanel() const { return m_warningPanel; }
    wxButton* OkButton() const { return m_okButton; }

private:
    wxPanel* m_warningPanel = nullptr;
    wxButton* m_okButton = nullptr;
};

// The dialog as start-up shows it, 400 x 300 before it is fitted, OK first
// in the tab order. The caller owns it.
SIMPluginEnabled* BuildSimPluginEnabledDialog();
// What start-up does when it finds the simulator plug-in enabled: builds that
// dialog and shows it modally; returns when it is closed. In an unattended
// run the dialog is recorded and answered instead. GUI thread only.
void ShowSimPluginEnabledDialog(MINSTANCE inst);
