// The window the host's diagnostics menu opens: the version report on a
// "Device Info" page and a button to the real-time status window; a warning
// instead while the plug-in is disabled in the host.
#pragma once

#include <wx/propdlg.h>

class RealTimeStatusBase;
class wxButton;
class wxPanel;
class wxStaticText;
struct VersionReport;

class DiagnosticsDialog : public wxPropertySheetDialog {
public:
    enum { kValueCount = 7 };

    // Hidden, the values "Unknown", the button enabled and the warning shown.
    DiagnosticsDialog();

    void SetValues(const VersionReport& report);
    // The window the button brings forward (may be none).
    void SetStatusWindow(RealTimeStatusBase* window) { m_statusWindow = window; }
    // Enabled: the warning goes; disabled: the button cannot be used.
    void SetPluginEnabled(bool enabled);
    bool Closing() const { return m_closing; }
    void CloseWindow();

    wxStaticText* Value(int index) const { return m_values[index]; }
    wxButton* StatusButton() const { return m_statusButton; }
    wxPanel* WarningPanel() const { return m_warningPanel; }
    RealTimeStatusBase* StatusWindow() const { return m_statusWindow; }

private:
    void OnShowStatus(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxStaticText* m_values[kValueCount] = {};
    wxButton* m_statusButton = nullptr;
    wxPanel* m_warningPanel = nullptr;
    RealTimeStatusBase* m_statusWindow = nullptr;
    bool m_closing = false;
};
