// Reading the board's latest status and identity, and the output summary.
// Every read takes the status mutex and copies.
#include <cstring>

#include "DebugLog.h"
#include "DidazIraDevice.h"

bool DidazIraDevice::StatusValid() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid;
}

bool DidazIraDevice::CopyStatus(std::array<uint8_t, proto::kStatReplySize>& out) {
    nfMutexLocker lock(m_statusMutex);
    if (!m_statusValid)
        return false;
    out = m_status;
    return true;
}

uint32_t DidazIraDevice::GetInputs() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid ? proto::GetU32(m_status.data() + proto::stat::kInputs) : 0;
}

int32_t DidazIraDevice::GetMotorPosition(int motor) {
    if (motor < 0 || motor > 3) {
        vexlLog::Write(LOG_ERROR, "GetMotorPosition(%d) bad motor", motor);
        return 0;
    }
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid ? proto::GetI32(m_status.data() + proto::stat::kPositions + 4 * motor) : 0;
}

int32_t DidazIraDevice::GetFreeBufferEntries() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid ? proto::GetI32(m_status.data() + proto::stat::kFreeEntries) : 0;
}

int32_t DidazIraDevice::GetMoveId() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid ? proto::GetI32(m_status.data() + proto::stat::kMoveId) : 0;
}

bool DidazIraDevice::IsThreadingRpmLow() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid &&
           (proto::GetU16(m_status.data() + proto::stat::kFlags) & proto::stat::kFlagThreadRpmLow);
}

bool DidazIraDevice::IsThreading() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid &&
           (proto::GetU16(m_status.data() + proto::stat::kFlags) & proto::stat::kFlagThreading);
}

bool DidazIraDevice::IsDeviceStopped() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid &&
           (proto::GetU16(m_status.data() + proto::stat::kFlags) & proto::stat::kFlagStopped);
}

int32_t DidazIraDevice::GetSpindleOutputValue() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid ? proto::GetI32(m_status.data() + proto::stat::kSpindleValue) : 0;
}

float DidazIraDevice::GetSpindleRPM() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid ? proto::GetF32(m_status.data() + proto::stat::kSpindleRpm) : 0.0f;
}

int32_t DidazIraDevice::GetEncoderPosition() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid ? proto::GetI32(m_status.data() + proto::stat::kEncoder) : 0;
}

int32_t DidazIraDevice::GetGcodeLine() {
    nfMutexLocker lock(m_statusMutex);
    return m_statusValid ? proto::GetI32(m_status.data() + proto::stat::kGcodeLine) : -1;
}

bool DidazIraDevice::GetDeviceSystemError(int32_t* code, std::string* text) {
    nfMutexLocker lock(m_statusMutex);
    int32_t value = m_statusValid ? proto::GetI32(m_status.data() + proto::stat::kSysErrorCode) : 0;
    if (code != nullptr)
        *code = value;
    if (text != nullptr)
        *text = m_sysErrMsg;
    return value != 0;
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

void DidazIraDevice::SetOutputConfig(const OutputConfigView& view) {
    nfMutexLocker lock(m_statusMutex);
    m_outputConfig = view;
}

OutputInfo DidazIraDevice::GetAllOutputInfo() {
    OutputInfo info;
    nfMutexLocker lock(m_statusMutex);
    if (!m_statusValid)
        return info;
    info.valid = true;
    info.commanded = m_outputBits;
    info.driven = proto::GetU32(m_status.data() + proto::stat::kOutputsDriven);
    uint16_t flags = proto::GetU16(m_status.data() + proto::stat::kFlags);
    uint16_t outFlags = proto::GetU16(m_status.data() + proto::stat::kOutputFlags);
    const OutputConfigView& cfg = m_outputConfig;
    for (int i = 0; i < 4; ++i) {
        if (cfg.stepDirMode[i] != 0 && (outFlags & (1u << i)))
            info.extra |= cfg.stepDirMode[i] == 2 ? 1u << (2 * i + 2) : 1u << (2 * i + 1);
    }
    if (outFlags & (1u << 14)) {
        bool type3 = m_deviceType == 3;
        if (cfg.spindlePinSelect == 1)
            info.extra |= type3 ? 0x200 : 0x400;
        else if (cfg.spindlePinSelect == 2)
            info.extra |= type3 ? 0x400 : 0x200;
    }
    if (outFlags & (1u << 15)) {
        for (uint32_t mask : cfg.chargePumpMasks)
            info.extra |= mask;
    }
    // On expanded-input boards the charge-pump pins double as inputs.
    if (cfg.expandedInputs && !(flags & (1u << 15)) && (flags & (1u << 14))) {
        if (cfg.cpFreqDisabled != 0) {
            for (uint32_t mask : cfg.chargePumpMasks)
                info.expandedInputs = uint16_t(info.expandedInputs | mask);
        } else {
            vexlLog::Write(LOG_ERROR,
                           "PGD::GetAllOutputInfo found CP freq dis == 0 in ExpandedInputs mode");
        }
    }
    return info;
}
