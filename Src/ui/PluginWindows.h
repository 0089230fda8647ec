// The plug-in's windows as a controller sees them: the advisory dialogs and
// the two real-time status windows.
#pragma once

#include "StatusWindows.h"
#include "vexlUserInterface.h"

class vexlPluginWindows : public vexlUserInterface {
public:
    // GUI thread: builds the status windows hidden.
    vexlPluginWindows() = default;

    void ShowOldHostVersion(MINSTANCE inst, int currentBuild, int hostBuild) override;
    void ShowSimPluginEnabled(MINSTANCE inst) override;
    void PrepareStatusWindows(int deviceType, int pcbRevision, bool expandedInputs,
                              bool hasEncoder, bool noUsableDevice) override;
    void FeedStatusWindows(int deviceType, const StatusSnapshot& status,
                           const OutputInfo& outputs) override;
    void RefreshStatusWindows(int deviceType) override;
    void ShowStatusWindow(int deviceType) override;

    vexlStatusWindows& StatusWindows() { return m_statusWindows; }

private:
    vexlStatusWindows m_statusWindows;
};
