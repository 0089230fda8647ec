#include "PluginWindows.h"

#include "OldMach4Version.h"
#include "RealTimeStatusBase.h"
#include "SIMPluginEnabled.h"

void vexlPluginWindows::ShowOldHostVersion(MINSTANCE inst, int currentBuild, int hostBuild) {
    ShowOldMach4VersionDialog(inst, currentBuild, hostBuild);
}

void vexlPluginWindows::ShowSimPluginEnabled(MINSTANCE inst) { ShowSimPluginEnabledDialog(inst); }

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
