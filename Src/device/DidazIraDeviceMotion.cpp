// Motion on the device: the pending MOVE packet and its entries, the
// queue's lookahead, STOP, the motors' positions and speeds, SPOS.
#include <cstring>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "PacketStatusNames.h"
#include "StatusNames.h"

namespace {

// The smallest top-up PointsWanted will ask for; any shortfall below this is reported as 0.
constexpr int kMinPoints = 5;

// Each entry holds the id and line, then four delta words and four velocity words at 4-byte
// strides. Marker entries reuse the two arrays for other values.
void PutEntry(uint8_t* entry, int32_t id, int32_t line, const int32_t a[4], const int32_t b[4]) {
    std::memset(entry, 0, proto::move::kEntrySize);
    proto::PutI32(entry + proto::move::kMoveId, id);
    proto::PutI32(entry + proto::move::kGcodeLine, line);
    for (int m = 0; m < 4; ++m) {
        proto::PutI32(entry + proto::move::kDelta + 4 * m, a[m]);
        proto::PutI32(entry + proto::move::kVelocity + 4 * m, b[m]);
    }
}

}  // namespace

// Also returns 0 when no valid status reply has been stored.
int DidazIraDevice::FreeEntries() {
    nfMutexLocker lock(m_statusMutex);
    return m_status.valid ? m_status.freeEntries : 0;
}

// Counts how many more entries would reach m_motionLookahead. With a queue of 100, free 60, 3 sent
// since the status reply and 2 pending, used is 45. A lookahead of 50 gives 5 and returns 5; a
// lookahead of 48 gives 3, which is under kMinPoints, so it returns 0.
int DidazIraDevice::PointsWanted() {
    int used;
    {
        nfMutexLocker lock(m_statusMutex);
        if (!m_status.valid)
            return 0;
        // The count is the board's: one past the queue's size (or below
        // zero) is no room for more than the queue holds.
        int free = m_status.freeEntries;
        if (free < 0)
            free = 0;
        if (free > proto::kMotionQueueEntries)
            free = proto::kMotionQueueEntries;
        used = proto::kMotionQueueEntries - free;
    }
    // What went out since that reply, and what waits in the pending packet,
    // is queued as far as this pass is concerned.
    used += m_sentSinceStatus + m_moveEntries;
    const int lookahead = m_motionLookahead;
    if (used >= lookahead)
        return 0;
    const int need = lookahead - used;
    return need >= kMinPoints ? need : 0;
}

// The count field is left at zero here; SendMovePacket writes it just before sending.
void DidazIraDevice::ClearMovePacket() {
    m_moveEntries = 0;
    m_movePacket.fill(0);
    proto::PutU32(m_movePacket.data(), proto::kMOVE);
}

// Copies the entry into the pending packet and sends the packet as soon as it is full. Returns
// false on a failed send, or when the link is down at the moment the packet fills.
bool DidazIraDevice::AppendMoveEntry(const uint8_t* entry, const char* name) {
    if (m_moveEntries >= proto::move::kMaxEntries) {
        // A full packet that could not go out earlier: the link is down.
        vexlLog::Write(LOG_ERROR, "%s while comms error", name);
        return false;
    }
    if (m_moveEntries == 0)
        proto::PutU32(m_movePacket.data(), proto::kMOVE);
    std::memcpy(m_movePacket.data() + proto::move::kEntries +
                    proto::move::kEntrySize * size_t(m_moveEntries),
                entry, proto::move::kEntrySize);
    ++m_moveEntries;
    ++m_moveSegments;
    if (m_moveEntries < proto::move::kMaxEntries)
        return true;
    // With the link down, the full packet is kept and m_moveEntries stays at the maximum. Every
    // later append then fails at the top until ClearMovePacket runs.
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", name);
        return false;
    }
    const int sts = SendMovePacket();
    // The count is reset even after a failed send, so those entries are dropped and the next
    // append starts again at the front.
    m_moveEntries = 0;
    return sts == 0;
}

// Sends only the header and the filled entries: 3 entries means kEntries plus three entry sizes.
// m_sentSinceStatus, which PointsWanted reads, grows only on success, and board refusals are
// recorded in m_lastMoveRefusal.
int DidazIraDevice::SendMovePacket() {
    const size_t len = proto::move::kEntries + proto::move::kEntrySize * size_t(m_moveEntries);
    proto::PutU32(m_movePacket.data() + proto::move::kCount, uint32_t(m_moveEntries));
    ++m_movePackets;
    const int sts = SendPacketWithAck(m_movePacket.data(), len);
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "PGD::SendMovePacket() failed, sts %d (%s)", sts,
                       PacketStatusName(sts).c_str());
        if (BoardRefused(sts))
            m_lastMoveRefusal = sts;
        return sts;
    }
    m_sentSinceStatus += m_moveEntries;
    return 0;
}

bool DidazIraDevice::AddMoveDataEx(int32_t moveId, int32_t gcodeLine, const int32_t deltas[4],
                                   const int32_t velocities[4]) {
    uint8_t entry[proto::move::kEntrySize];
    PutEntry(entry, moveId, gcodeLine, deltas, velocities);
    return AppendMoveEntry(entry, "AddMoveDataEx");
}

// The two masks sit in the first delta slot and the first velocity slot of a marker entry; every
// other slot is zero.
bool DidazIraDevice::AddMoveDataSyncOut(uint32_t activeMask, uint32_t inactiveMask) {
    const int32_t on[4] = {int32_t(activeMask), 0, 0, 0};
    const int32_t off[4] = {int32_t(inactiveMask), 0, 0, 0};
    uint8_t entry[proto::move::kEntrySize];
    PutEntry(entry, proto::move::kSyncOutputMarker, 0, on, off);
    return AppendMoveEntry(entry, "AddMoveDataSyncOut");
}

bool DidazIraDevice::AddMoveDataStartThreading() {
    const int32_t zero[4] = {};
    uint8_t entry[proto::move::kEntrySize];
    PutEntry(entry, proto::move::kThreadingStartMarker, 0, zero, zero);
    return AppendMoveEntry(entry, "AddMoveDataStartThreading");
}

bool DidazIraDevice::AddMoveDataStopThreading() {
    const int32_t zero[4] = {};
    uint8_t entry[proto::move::kEntrySize];
    PutEntry(entry, proto::move::kThreadingStopMarker, 0, zero, zero);
    return AppendMoveEntry(entry, "AddMoveDataStopThreading");
}

// Flushes a partial packet, then clears it whether or not the send succeeded.
int DidazIraDevice::EndMovePacket() {
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", "PGD::EndMovePkt");
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    int sts = 0;
    if (m_moveEntries > 0)
        sts = SendMovePacket();
    ClearMovePacket();
    return sts;
}

// Sent without checking the link; board refusals are recorded in m_lastMoveRefusal, the same as
// for move packets.
int DidazIraDevice::SendSTOP() {
    uint8_t request[proto::kStopSize] = {};
    proto::PutU32(request, proto::kSTOP);
    const int sts = SendPacketWithAck(request, sizeof request);
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "PGD::SendSTOP() failed, sts %d (%s)", sts,
                       PacketStatusName(sts).c_str());
        if (BoardRefused(sts))
            m_lastMoveRefusal = sts;
    }
    return sts;
}

int32_t DidazIraDevice::GetMotorPosition(int motor) {
    if (motor < 0 || motor > 3) {
        vexlLog::Write(LOG_ERROR, "GetMotorPosition(%d) bad motor", motor);
        return 0;
    }
    nfMutexLocker lock(m_statusMutex);
    return m_status.valid ? m_status.positions[size_t(motor)] : 0;
}

// Counts per second from the last two status replies. Positions 1000 and then 1500, 250 ms apart,
// give 500 / 0.25 = 2000.
double DidazIraDevice::GetMotorVelocity(int motor) {
    if (motor < 0 || motor > 3)
        return 0.0;
    nfMutexLocker lock(m_statusMutex);
    if (!m_status.valid || !m_prevStatus.valid)
        return 0.0;
    // Unsigned: a wrapped device clock still gives the interval.
    const uint32_t dt = m_status.deviceTimeMs - m_prevStatus.deviceTimeMs;
    if (dt == 0)
        return 0.0;
    const double dp = double(m_status.positions[size_t(motor)]) -
                      double(m_prevStatus.positions[size_t(motor)]);
    return dp / (double(dt) * 0.001);
}

// Only this motor's position word and set flag are written, so the other motors' flags stay 0.
int DidazIraDevice::SetMotorPos(int motor, int32_t position) {
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", "SetMotorPos");
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    if (motor < 0 || motor > 3)
        return proto::DEV_INVALID_MOTOR;
    uint8_t request[proto::spos::kSize] = {};
    proto::PutU32(request, proto::kSPOS);
    proto::PutI32(request + proto::spos::kPositions + 4 * size_t(motor), position);
    request[proto::spos::kSetFlags + size_t(motor)] = 1;
    // The command lock keeps a status poll from landing between the new
    // position and the stored copy.
    nfMutexLocker command(m_commandMutex);
    const int sts = SendPacketWithAck(request, sizeof request);
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "PGD::SetPos() failed, sts %d (%s)", sts,
                       PacketStatusName(sts).c_str());
        return sts == proto::PKT_INVALID_PARAM ? proto::DEV_INVALID_PARAMETER
                                               : proto::DEV_COMM_ERROR;
    }
    nfMutexLocker lock(m_statusMutex);
    // The previous reply moves with it: the speed until the next poll is
    // the motor's, not the jump to the new count.
    const int64_t jump = int64_t(position) - int64_t(m_status.positions[size_t(motor)]);
    if (m_prevStatus.valid)
        m_prevStatus.positions[size_t(motor)] =
            int32_t(int64_t(m_prevStatus.positions[size_t(motor)]) + jump);
    m_status.positions[size_t(motor)] = position;
    ++m_status.positionsSet;
    return proto::DEV_OK;
}
