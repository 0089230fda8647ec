// The window the host's diagnostics menu opens: the version report on a
// "Device Info" page and a button to the real-time status window; a warning
// instead while the plug-in is disabled in the host.
#pragma once

#include <functional>
#include <string>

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
    // The link's health shown on the page, and the incident report the
    // "Save Incident Report" button writes (none: the button is disabled).
    void SetIncidentTools(std::function<std::string()> linkHealth,
                          std::function<std::string()> saveIncidentReport);
    bool Closing() const { return m_closing; }
    wxButton* IncidentButton() const { return m_incidentButton; }
    wxStaticText* LinkHealthLabel() const { return m_linkHealthLabel; }
    void CloseWindow();

    wxStaticText* Value(int index) const { return m_values[index]; }
    wxButton* StatusButton() const { return m_statusButton; }
    wxPanel* WarningPanel() const { return m_warningPanel; }
    RealTimeStatusBase* StatusWindow() const { return m_statusWindow; }

private:
    void OnShowStatus(wxCommandEvent& event);
    void OnSaveIncident(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxStaticText* m_values[kValueCount] = {};
    wxButton* m_statusButton = nullptr;
    wxButton* m_incidentButton = nullptr;
    wxStaticText* m_linkHealthLabel = nullptr;
    wxStaticText* m_incidentLabel = nullptr;
    std::function<std::string()> m_linkHealth;
    std::function<std::string()> m_saveIncidentReport;
    wxPanel* m_warningPanel = nullptr;
    RealTimeStatusBase* m_statusWindow = nullptr;
    bool m_closing = false;
};
