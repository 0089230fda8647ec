// What a controller asks of the plug-in's windows. The frame hands each
// controller the real windows; the defaults here show nothing, so a
// controller without windows still runs.
#pragma once

#include <functional>
#include <string>

#include "ConfigDialogData.h"
#include "HostApi.h"

class DidazIraDevice;
struct OutputInfo;
struct VersionReport;
struct StatusSnapshot;

class vexlUserInterface {
public:
    virtual ~vexlUserInterface() = default;

    // GUI thread, at start-up: the advisory dialogs.
    virtual void ShowOldHostVersion(MINSTANCE inst, int currentBuild, int hostBuild) {}
    virtual void ShowSimPluginEnabled(MINSTANCE inst) {}

    // GUI thread, at start-up: titles, the lamps the model has, and all lamps
    // off when no usable board was found.
    virtual void PrepareStatusWindows(int deviceType, int pcbRevision, bool expandedInputs,
                                      bool hasEncoder, bool noUsableDevice) {}
    // Polling thread, every tick with a status.
    virtual void FeedStatusWindows(int deviceType, const StatusSnapshot& status,
                                   const OutputInfo& outputs) {}
    // GUI thread: redraw the lamps, or bring the fitting window forward.
    virtual void RefreshStatusWindows(int deviceType) {}
    virtual void ShowStatusWindow(int deviceType) {}

    // GUI thread: the firmware update dialog, shown modeless and raised; the
    // device is none when the plug-in is not enabled in the host.
    virtual void ShowFirmwareUpdate(MINSTANCE inst, DidazIraDevice* device) {}
    // GUI thread: a new diagnostics window with the report; its button shows
    // the status window that fits the device type.
    virtual void ShowDiagnostics(const VersionReport& report, int deviceType, bool pluginEnabled) {}
    // GUI thread, before ShowDiagnostics: the link's health for its Device
    // Info page, and the user's incident report (the path written, or empty).
    virtual void SetDiagnosticsTools(std::function<std::string()> linkHealth,
                                     std::function<std::string()> saveIncidentReport) {}
    // GUI thread: the configuration dialog, modal. True on OK, with the
    // user's choices in `chosen`; without windows nothing changes. Its
    // firmware button offers the update for `firmwareDevice` (none: the
    // plug-in is not enabled).
    virtual bool RunConfiguration(const ConfigDialogFill& fill, DidazIraDevice* firmwareDevice,
                                  ConfigDialogValues* chosen) {
        return false;
    }
    // GUI thread, after OK: whether the status window of the model shows the
    // expanded inputs and the encoder.
    virtual void ConfigChangedStatusWindows(int deviceType, bool expandedInputs, bool encoder) {}
    // GUI thread: closes every window that holds the device, before it goes.
    virtual void CloseDeviceWindows() {}
};
