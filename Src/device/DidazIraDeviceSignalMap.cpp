// The board's signal map ("MAP "): which input bits carry the limit, home,
// probe, index, override, e-stop, THC and timing roles, and which output bits
// the charge pumps drive, each with its active level. The controller fills
// it from the host's mapping and sends it whole.
#include "DidazIraDevice.h"

#include "Protocol.h"

namespace {

void PutEntry(std::array<uint8_t, proto::kMapSize>& packet, size_t maskAt, size_t highAt, int index,
              uint32_t mask, bool activeHigh) {
    proto::PutU32(packet.data() + maskAt + 4 * size_t(index), mask);
    proto::PutU32(packet.data() + highAt + 4 * size_t(index), activeHigh ? mask : 0);
}

}  // namespace

void DidazIraDevice::IOSignalMap_Clear() {
    nfMutexLocker lock(m_statusMutex);
    m_signalMap.fill(0);
    proto::PutU32(m_signalMap.data(), proto::kMAP);
}

bool DidazIraDevice::IOSignalMap_SetRole(int role, uint32_t mask, bool activeHigh) {
    if (role < 0 || role >= proto::map::kRoleCount)
        return false;
    nfMutexLocker lock(m_statusMutex);
    PutEntry(m_signalMap, proto::map::kRoleMasks, proto::map::kActiveHigh, role, mask, activeHigh);
    return true;
}

bool DidazIraDevice::IOSignalMap_SetChargePump(int pump, uint32_t mask, bool activeHigh) {
    if (pump < 0 || pump > 1)
        return false;
    nfMutexLocker lock(m_statusMutex);
    PutEntry(m_signalMap, proto::map::kChargePumpMasks, proto::map::kChargePumpActiveHigh, pump,
             mask, activeHigh);
    return true;
}

std::array<uint8_t, proto::kMapSize> DidazIraDevice::IOSignalMap() {
    nfMutexLocker lock(m_statusMutex);
    return m_signalMap;
}

int DidazIraDevice::IOSignalMap_Update() {
    std::array<uint8_t, proto::kMapSize> packet = IOSignalMap();
    return SendPacketWithAck(packet.data(), packet.size());
}
