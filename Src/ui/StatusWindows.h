// The controller's two real-time status windows, built hidden on the GUI
// thread: the parallel-port style one and the VEXL-168/169 one. Only the one
// that fits the board's model is fed, refreshed and offered to the user.
#pragma once

#include <cstdint>
#include <memory>

class RealTimeStatusBase;
class RealTimeStatus;
class RealTimeStatusVEXL168;
struct OutputInfo;
struct StatusSnapshot;

class vexlStatusWindows {
public:
    // GUI thread.
    vexlStatusWindows();
    ~vexlStatusWindows();
    vexlStatusWindows(const vexlStatusWindows&) = delete;
    vexlStatusWindows& operator=(const vexlStatusWindows&) = delete;

    // Start-up: titles, the lamps the model has, and all lamps off when no
    // usable board was found.
    void Prepare(int deviceType, int pcbRevision, bool expandedInputs, bool hasEncoder,
                 bool noUsableDevice);
    // Polling thread, every tick with a status: the board's bits as the
    // window of this device type records them.
    void Feed(int deviceType, const StatusSnapshot& status, const OutputInfo& outputs);
    // GUI thread, on the refresh message.
    void Refresh(int deviceType);
    // The window of this device type; GUI thread.
    RealTimeStatusBase* WindowFor(int deviceType);
    RealTimeStatus* Generic() { return m_generic; }
    RealTimeStatusVEXL168* Vexl168() { return m_vexl168; }

private:
    RealTimeStatus* m_generic;
    RealTimeStatusVEXL168* m_vexl168;
};
