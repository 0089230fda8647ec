// The plug-in's windows as a controller sees them: the advisory dialogs, the
// two real-time status windows, the firmware update and the diagnostics.
#pragma once

#include <vector>

#include <wx/weakref.h>

#include "DiagnosticsDialog.h"
#include "FirmwareUpdate.h"
#include "StatusWindows.h"
#include "vexlUserInterface.h"

class vexlPluginWindows : public vexlUserInterface {
public:
    // GUI thread: builds the status windows hidden.
    vexlPluginWindows() = default;
    // Windows still open lose their device without touching it: by now it
    // may be gone.
    ~vexlPluginWindows() override;

    void ShowOldHostVersion(MINSTANCE inst, int currentBuild, int hostBuild) override;
    void ShowSimPluginEnabled(MINSTANCE inst) override;
    void PrepareStatusWindows(int deviceType, int pcbRevision, bool expandedInputs, bool hasEncoder,
                              bool noUsableDevice) override;
    void FeedStatusWindows(int deviceType, const StatusSnapshot& status,
                           const OutputInfo& outputs) override;
    void RefreshStatusWindows(int deviceType) override;
    void ShowStatusWindow(int deviceType) override;
    // One update window per controller: a second request raises the first.
    void ShowFirmwareUpdate(MINSTANCE inst, DidazIraDevice* device) override;
    void ShowDiagnostics(const VersionReport& report, int deviceType, bool pluginEnabled) override;
    void SetDiagnosticsTools(std::function<std::string()> linkHealth,
                             std::function<std::string()> saveIncidentReport) override {
        m_linkHealth = std::move(linkHealth);
        m_saveIncidentReport = std::move(saveIncidentReport);
    }
    bool RunConfiguration(const ConfigDialogFill& fill, DidazIraDevice* firmwareDevice,
                          ConfigDialogValues* chosen) override;
    void ConfigChangedStatusWindows(int deviceType, bool expandedInputs, bool encoder) override;
    void CloseDeviceWindows() override;

    vexlStatusWindows& StatusWindows() { return m_statusWindows; }
    // The open update window, or none.
    FirmwareUpdate* FirmwareWindow() const;
    // The diagnostics windows still open, oldest first.
    std::vector<DiagnosticsDialog*> DiagnosticsWindows() const;

private:
    // From a modal dialog the update runs modal too: a modeless window
    // would get no input while the dialog holds it.
    void ShowFirmwareUpdateModal(MINSTANCE inst, DidazIraDevice* device);

    vexlStatusWindows m_statusWindows;
    // The toolkit deletes these windows itself (Cancel, OK): the weak
    // references turn null then.
    wxWeakRef<FirmwareUpdate> m_firmwareUpdate;
    std::vector<wxWeakRef<DiagnosticsDialog>> m_diagnostics;
    std::function<std::string()> m_linkHealth;
    std::function<std::string()> m_saveIncidentReport;
};
