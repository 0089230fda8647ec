// The controller of one host instance. It is built and destroyed on the GUI
// thread; its message handlers run on the host's threads.
#pragma once

#include <cstdint>
#include <string>

#include "ExtraLog.h"
#include "HostApi.h"

constexpr const char* kVexlSection = "VEXL-Zentrel-USB";
constexpr const char* kVexlVersion = "0.53.263";

class vexlControl {
public:
    // Runs the instance's start-up; never fails as a whole.
    vexlControl(HMCPLUG pluginId, MINSTANCE mInst);
    ~vexlControl();
    vexlControl(const vexlControl&) = delete;
    vexlControl& operator=(const vexlControl&) = delete;

    // Host messages, on the host's calling thread.
    int32_t ProcessMsg(int32_t msg, int32_t p1, int32_t p2);
    int32_t ProcessAsyncMsg(int32_t msg, int32_t p1, int32_t p2);

    // GUI thread: the motion-device handshake, the status windows' refresh
    // and the plug-in's dialogs.
    void StartMotionDevice();
    void StopMotionDevice();
    void UpdateStatusWindows();
    void RunConfigDialog();
    void RunDiagDialog();

    MINSTANCE Instance() const { return m_mInst; }
    HMCPLUG PluginId() const { return m_pluginId; }
    int DebugLevel() const { return m_debugLevel; }
    int DebugDevice() const { return m_debugDevice; }
    const std::string& HostBuild() const { return m_hostBuild; }

private:
    void OpenDebugLog();
    void WriteBanner();
    void HandlePackage(int32_t starting);

    HMCPLUG m_pluginId;
    MINSTANCE m_mInst;
    // This controller's copy of the log's level and destination.
    int m_debugLevel = 0;
    int m_debugDevice = 0;
    std::string m_hostBuild;

    // The extra logs, opened from the settings; closed around host packages.
    vexlExtraLog m_motionLog{vexlExtraLog::Text, "Debug Motion Planner Log"};
    vexlExtraLog m_positionLog{vexlExtraLog::Text, "Debug Device Position Log"};
    vexlExtraLog m_packetLog{vexlExtraLog::Binary, "Debug Packet Log"};
    vexlExtraLog m_ioLog{vexlExtraLog::Text, "Debug I/O Log"};
};
