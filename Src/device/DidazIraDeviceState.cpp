// Reading the board's latest status and identity. Every read takes the
// status mutex and copies.
#include <cstring>

#include "DidazIraDevice.h"

// Returns a copy, whose valid flag is false until a poll has succeeded.
StatusSnapshot DidazIraDevice::GetStatus() {
    nfMutexLocker lock(m_statusMutex);
    return m_status;
}

int DidazIraDevice::GetDeviceType() {
    nfMutexLocker lock(m_statusMutex);
    return m_deviceType;
}

std::string DidazIraDevice::GetSerialNumber() {
    nfMutexLocker lock(m_statusMutex);
    return m_serial;
}

int DidazIraDevice::GetPcbRev() {
    nfMutexLocker lock(m_statusMutex);
    return m_pcbRev;
}

bool DidazIraDevice::IdentityValid() {
    nfMutexLocker lock(m_statusMutex);
    return m_identityValid;
}

// Reads the three version words from the stored INFO bytes. The caller must supply room for three
// ints, and the values are all zero after ResetIdentity.
void DidazIraDevice::GetFirmwareVersion(int version[3]) {
    nfMutexLocker lock(m_statusMutex);
    for (int i = 0; i < 3; ++i)
        version[i] = proto::GetI32(m_info.data() + proto::info::kFirmwareVersion + 4 * i);
}

void DidazIraDevice::GetBootLoaderVersion(int version[3]) {
    nfMutexLocker lock(m_statusMutex);
    for (int i = 0; i < 3; ++i)
        version[i] = proto::GetI32(m_info.data() + proto::info::kBootVersion + 4 * i);
}
