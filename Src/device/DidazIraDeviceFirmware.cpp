// The firmware update on the device object: not yet built.
#include "DidazIraDevice.h"

int DidazIraDevice::StartFirmwareDownload() { return proto::DEV_CANNOT_COMMUNICATE; }
void DidazIraDevice::EndFirmwareDownload(bool) {}
void DidazIraDevice::RequestFirmwareStop() {}
bool DidazIraDevice::FirmwareThreadExists() { return false; }
int DidazIraDevice::GetFirmwareProgress() { return 0; }
int DidazIraDevice::GetFirmwareStatus() { return 0; }
std::string DidazIraDevice::TakeFirmwareMessages() { return {}; }
void DidazIraDevice::AddFirmwareMessage(const std::string&) {}
int DidazIraDevice::RebootDevice(bool) { return proto::DEV_CANNOT_COMMUNICATE; }
const FirmwareImage* DidazIraDevice::FindFirmwareImage(int, int) const { return nullptr; }
int DidazIraDevice::SendProgPacket(int32_t, const uint8_t*, uint8_t*, int*) { return proto::DEV_NOT_FOUND; }
void DidazIraDevice::SetFirmwareImages(std::vector<FirmwareImage>) {}
void DidazIraDevice::SetFirmwareKeys(std::shared_ptr<const FirmwareKeyTable>) {}
void DidazIraDevice::SetFirmwareRandom(std::function<void(uint8_t*, size_t)>) {}
void DidazIraDevice::FirmwareThread() {}
