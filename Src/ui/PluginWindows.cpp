/*
 * Implements the plug-in's window interface mostly by forwarding, either to dialog helpers or to
 * the status-window set in m_statusWindows, which lives as long as this object. The firmware
 * update window and the diagnostics windows are created on demand and deleted by the toolkit when
 * they close. They are tracked through weak references, and each lookup skips null references and
 * windows already closing. CloseDeviceWindows and the destructor both close whatever is still
 * open: the former through CloseForShutdown, the latter through CloseWithoutDevice.
 * RunConfiguration wires the configuration dialog's buttons back into this object.
 */
#include "PluginWindows.h"

#include <algorithm>

#include "ConfigurationRun.h"
#include "DebugLog.h"
#include "DiagnosticsDialog.h"
#include "FirmwareUpdate.h"
#include "OldMach4Version.h"
#include "RealTimeStatus.h"
#include "RealTimeStatusBase.h"
#include "SIMPluginEnabled.h"

void vexlPluginWindows::ShowOldHostVersion(MINSTANCE inst, int currentBuild, int hostBuild) {
    ShowOldMach4VersionDialog(inst, currentBuild, hostBuild);
}

void vexlPluginWindows::ShowSimPluginEnabled(MINSTANCE inst) {
    ShowSimPluginEnabledDialog(inst);
}

void vexlPluginWindows::PrepareStatusWindows(int deviceType, int pcbRevision, bool expandedInputs,
                                             bool hasEncoder, bool noUsableDevice) {
    m_statusWindows.Prepare(deviceType, pcbRevision, expandedInputs, hasEncoder, noUsableDevice);
}

void vexlPluginWindows::FeedStatusWindows(int deviceType, const StatusSnapshot& status,
                                          const OutputInfo& outputs) {
    m_statusWindows.Feed(deviceType, status, outputs);
}

void vexlPluginWindows::RefreshStatusWindows(int deviceType) {
    m_statusWindows.Refresh(deviceType);
}

void vexlPluginWindows::ShowStatusWindow(int deviceType) {
    m_statusWindows.WindowFor(deviceType)->ShowAndRaise();
}

vexlPluginWindows::~vexlPluginWindows() {
    if (FirmwareUpdate* update = FirmwareWindow())
        update->CloseWithoutDevice();
    for (DiagnosticsDialog* diagnostics : DiagnosticsWindows())
        diagnostics->CloseWindow();
}

FirmwareUpdate* vexlPluginWindows::FirmwareWindow() const {
    // A window that is still closing counts as absent. A request arriving meanwhile builds a new
    // window instead of raising the dying one.
    FirmwareUpdate* update = m_firmwareUpdate.get();
    return update != nullptr && !update->Closing() ? update : nullptr;
}

std::vector<DiagnosticsDialog*> vexlPluginWindows::DiagnosticsWindows() const {
    std::vector<DiagnosticsDialog*> open;
    for (const wxWeakRef<DiagnosticsDialog>& ref : m_diagnostics) {
        // get() is checked before -> because a deleted dialog turns the reference null.
        if (ref.get() != nullptr && !ref->Closing())
            open.push_back(ref.get());
    }
    return open;
}

void vexlPluginWindows::ShowFirmwareUpdate(MINSTANCE inst, DidazIraDevice* device) {
    FirmwareUpdate* update = FirmwareWindow();
    // An existing window is only raised. The inst and device of a later call never reach it.
    if (update == nullptr) {
        update = BuildFirmwareUpdate(inst, device);
        // The weak reference turns null by itself once the toolkit deletes the window.
        m_firmwareUpdate = update;
    }
    update->Show();
    update->Raise();
}

void vexlPluginWindows::ShowDiagnostics(const VersionReport& report, int deviceType,
                                        bool pluginEnabled) {
    // Each call opens a new window, so several diagnostics windows can be open at once, unlike the
    // firmware update.
    auto* diagnostics = new DiagnosticsDialog();
    diagnostics->SetValues(report);
    // Links the diagnostics window to the status window for this device type.
    diagnostics->SetStatusWindow(m_statusWindows.WindowFor(deviceType));
    diagnostics->SetPluginEnabled(pluginEnabled);
    diagnostics->SetIncidentTools(m_linkHealth, m_saveIncidentReport);
    diagnostics->Show();
    diagnostics->Raise();
    // Forget the windows closed meanwhile.
    std::erase_if(m_diagnostics, [](const wxWeakRef<DiagnosticsDialog>& ref) {
        return ref.get() == nullptr || ref->Closing();
    });
    m_diagnostics.emplace_back(diagnostics);
}

void vexlPluginWindows::CloseDeviceWindows() {
    if (FirmwareUpdate* update = FirmwareWindow())
        update->CloseForShutdown();
    // Reset even when FirmwareWindow returned null, for example for a window still closing, so a
    // later request builds afresh.
    m_firmwareUpdate = nullptr;
    for (DiagnosticsDialog* diagnostics : DiagnosticsWindows())
        diagnostics->CloseWindow();
    m_diagnostics.clear();
}

void vexlPluginWindows::ShowFirmwareUpdateModal(MINSTANCE inst, DidazIraDevice* device) {
    // A modeless update window already open is raised rather than joined by a second one.
    if (FirmwareWindow() != nullptr) {
        ShowFirmwareUpdate(inst, device);
        return;
    }
    FirmwareUpdate* update = BuildFirmwareUpdate(inst, device);
    // Recorded before ShowModal blocks, so FirmwareWindow finds this window while it runs.
    m_firmwareUpdate = update;
    update->ShowModal();
}

bool vexlPluginWindows::RunConfiguration(const ConfigDialogFill& fill,
                                         DidazIraDevice* firmwareDevice,
                                         ConfigDialogValues* chosen) {
    const int deviceType = fill.deviceType;
    ConfigDialogActions actions;
    // The lambdas copy the instance, the device pointer and the device type rather than referring
    // to fill. They still capture this.
    actions.showFirmwareUpdate = [this, inst = fill.instance, firmwareDevice] {
        ShowFirmwareUpdateModal(inst, firmwareDevice);
    };
    actions.showStatusWindow = [this, deviceType] { ShowStatusWindow(deviceType); };
    return RunConfigurationDialog(fill, actions, chosen);
}

void vexlPluginWindows::ConfigChangedStatusWindows(int deviceType, bool expandedInputs,
                                                   bool encoder) {
    // The expanded-input setting always goes to the generic window, whatever deviceType is; the
    // encoder setting goes to the window for that type.
    m_statusWindows.Generic()->ShowExpandedInputs(expandedInputs);
    m_statusWindows.WindowFor(deviceType)->SetEncoderShown(encoder);
}
