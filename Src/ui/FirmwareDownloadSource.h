// What the firmware update dialog sees of a download: start it, ask it to
// stop, wait for its thread, and read its progress, status and text. The
// device object serves it; tests give one that plays a download.
#pragma once

#include <string>

class DidazIraDevice;

class FirmwareDownloadSource {
public:
    // Start's refusal while the machine is enabled ("Not allowed").
    static constexpr int kMachineEnabled = 12;

    virtual ~FirmwareDownloadSource() = default;
    // 0 when a download started; otherwise a device status (8 one runs, 12
    // the machine is enabled, 19 no board).
    virtual int Start() = 0;
    // Asks a running download to stop; returns at once.
    virtual void RequestStop() = 0;
    // Tells the download thread to stop, waits for it and forgets it.
    virtual void Join() = 0;
    // Waits for a thread that has ended by itself and forgets it.
    virtual void Collect() { Join(); }
    virtual bool ThreadExists() = 0;
    // The thread has not ended: after a stop it may still be bringing the
    // link back, and a wait would hold the window.
    virtual bool ThreadRunning() { return false; }
    virtual int Progress() = 0; // 0..100
    virtual int Status() = 0;   // 8 running, 0 done, 9 failed, 10 aborted
    // The text the download added for the user since the last call.
    virtual std::string TakeMessages() = 0;
};

// The download of a device object, which must outlive this source.
class DeviceFirmwareSource : public FirmwareDownloadSource {
public:
    explicit DeviceFirmwareSource(DidazIraDevice* device) : m_device(device) {}
    int Start() override;
    void RequestStop() override;
    void Join() override;
    void Collect() override;
    bool ThreadExists() override;
    bool ThreadRunning() override;
    int Progress() override;
    int Status() override;
    std::string TakeMessages() override;

private:
    DidazIraDevice* m_device;
};
