/*
 * Adapts a DidazIraDevice to the FirmwareDownloadSource interface: each call forwards to one
 * device method and keeps no state here, so the device holds the download's thread, progress,
 * status and messages.
 */
#include "FirmwareDownloadSource.h"

#include "DidazIraDevice.h"

int DeviceFirmwareSource::Start() {
    return m_device->StartFirmwareDownload();
}
void DeviceFirmwareSource::RequestStop() {
    m_device->RequestFirmwareStop();
}
// With the stop flag: a thread still running is told to stop before the wait.
void DeviceFirmwareSource::Join() {
    m_device->EndFirmwareDownload(true);
}
void DeviceFirmwareSource::Collect() {
    // False: used for a thread that has already ended, so no stop request goes with the wait.
    m_device->EndFirmwareDownload(false);
}
bool DeviceFirmwareSource::ThreadExists() {
    return m_device->FirmwareThreadExists();
}
bool DeviceFirmwareSource::ThreadRunning() {
    return m_device->FirmwareThreadRunning();
}
int DeviceFirmwareSource::Progress() {
    return m_device->GetFirmwareProgress();
}
int DeviceFirmwareSource::Status() {
    return m_device->GetFirmwareStatus();
}
std::string DeviceFirmwareSource::TakeMessages() {
    return m_device->TakeFirmwareMessages();
}
