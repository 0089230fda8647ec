// The board's probe: armed for a probe move (PROB 1), its latched positions
// read once the status shows the trigger (PLAT), disarmed when the host ends
// the probing cycle (PROB 0).
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "MachineLayout.h"
#include "PacketStatusNames.h"
#include "StatusNames.h"

namespace {

// A latch that cannot be read is asked for again on the next polls; after
// this many failures the probe is given up rather than a touch made up.
constexpr int kLatchReadAttempts = 3;

// Only the three refusals a PROB packet can carry get their own device status. Every other packet
// status, transport failures included, becomes DEV_COMM_ERROR.
int ProbeRefusalToDeviceStatus(int packetStatus) {
    switch (packetStatus) {
    case proto::PKT_NO_PROBE_INPUT:
        return proto::DEV_NO_PROBE_INPUT;
    case proto::PKT_PROBING_ACTIVE:
        return proto::DEV_PROBE_ACTIVE;
    case proto::PKT_PROBE_INPUT_ACTIVE:
        return proto::DEV_PROBE_INPUT_ACTIVE;
    default:
        return proto::DEV_COMM_ERROR;
    }
}

}  // namespace

// The rest of the zeroed PROB packet stays zero. The result is the ACK's packet status, which may
// be a transport failure.
int DidazIraDevice::SendProbeWord(uint32_t arm) {
    uint8_t packet[proto::prob::kSize] = {};
    proto::PutU32(packet, proto::kPROB);
    proto::PutU32(packet + proto::prob::kArm, arm);
    return SendPacketWithAck(packet, sizeof packet);
}

// The checks run in this order: link, active probe, probe number (only 0 is accepted), then a
// mapped probe signal. The board is asked only after all pass. The latch flags and m_probing
// change only once the board accepts, so a refused start leaves the previous state.
int DidazIraDevice::pgdProbeStart(int probeNumber) {
    const char* prefix = "pgdProbeStart() ";
    vexlLog::Write(LOG_INFO, "%sprobe=%d", prefix, probeNumber);
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", prefix);
        return proto::DEV_COMM_ERROR;
    }
    if (m_probing) {
        vexlLog::Write(LOG_ERROR, "%swhile already active", prefix);
        return proto::DEV_PROBE_ACTIVE;
    }
    if (probeNumber != 0) {
        vexlLog::Write(LOG_ERROR, "%sinvalid probenum %d", prefix, probeNumber);
        return proto::DEV_INVALID_PARAMETER;
    }
    if (SignalRoleMask(proto::map::kRoleProbe) == 0) {
        vexlLog::Write(LOG_ERROR, "%sno PROBE sig mapped to probenum %d", prefix, probeNumber);
        return proto::DEV_NO_PROBE_INPUT;
    }
    const int sts = SendProbeWord(1);
    if (sts != 0) {
        const int mapped = ProbeRefusalToDeviceStatus(sts);
        vexlLog::Write(LOG_ERROR, "%sfailed, sts %d (%s), return sts %d (%s)", prefix, sts,
                       PacketStatusName(sts).c_str(), mapped, DeviceStatusName(mapped).c_str());
        return mapped;
    }
    // This clears the previous probe's latch and done flags, so PollProbeLatch acts on this
    // probe's trigger.
    ArmProbeFlags();
    m_probing = true;
    return proto::DEV_OK;
}

// With the link down, only the local flag is cleared and no packet is sent. When not probing, the
// call succeeds without asking the board.
int DidazIraDevice::pgdProbeStop() {
    const char* prefix = "pgdProbeStop() ";
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comm error, stopping probe", prefix);
        m_probing = false;
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    vexlLog::Write(LOG_DEBUG, "%swith probing %sabled", prefix, m_probing ? "en" : "dis");
    if (!m_probing)
        return proto::DEV_OK;
    const int sts = SendProbeWord(0);
    // m_probing is cleared whatever the ACK says, so a failed PROB 0 is not sent again by a later
    // stop.
    m_probing = false;
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "%sgot packet error %d (%s)", prefix, sts,
                       PacketStatusName(sts).c_str());
        return proto::DEV_COMM_ERROR;
    }
    return proto::DEV_OK;
}

// Run by the status poll (command lock held) on the status that shows the
// trigger; a failed read is retried on the next polls.
void DidazIraDevice::PollProbeLatch(const StatusSnapshot& snapshot, const char* prefix) {
    // The latch is read at most once per probe: a success or a given-up read stops further reads
    // until ArmProbeFlags. With three failures on three polls, the count goes 1, 2, 3, and at 3
    // the probe is marked failed. The done flag is tracked independently of the latch.
    if (!m_probeLatchRead && !m_probeLatchFailed && snapshot.ProbeTriggered()) {
        vexlLog::Write(LOG_DEBUG, "%sprobe triggered, reading latches", prefix);
        if (ReadProbeLatch()) {
            std::array<int32_t, 4> latch = ProbeLatch();
            vexlLog::Write(LOG_INFO, "%sProbe latch: %d, %d, %d, %d", prefix, latch[0], latch[1],
                           latch[2], latch[3]);
            m_probeLatchRead = true;
        } else if (++m_probeLatchAttempts >= kLatchReadAttempts) {
            vexlLog::Write(LOG_ERROR, "%sprobe latch unreadable after %d attempts", prefix,
                           m_probeLatchAttempts.load());
            m_probeLatchFailed = true;
        }
    }
    if (!m_probeDone && snapshot.ProbeDone()) {
        vexlLog::Write(LOG_DEBUG, "%sprobe done", prefix);
        m_probeDone = true;
    }
}

// Only the code word of the PLAT request is set. A reply shorter than kPlatReplySize, or any
// nonzero status, leaves m_latch as it was.
bool DidazIraDevice::ReadProbeLatch() {
    uint8_t request[proto::kPlatRequestSize];
    proto::PutU32(request, proto::kPLAT);
    uint8_t reply[proto::kPlatReplySize] = {};
    int received = 0;
    const int sts = SendPacketWithResponse(request, sizeof request, reply, sizeof reply, &received);
    if (sts != 0 || received < int(proto::kPlatReplySize)) {
        vexlLog::Write(LOG_ERROR, "GetProbeLatchData(): PLAT failed, sts %d", sts);
        return false;
    }
    // All four signed latches, 4 bytes apart from plat::kLatched, are stored under the status
    // mutex. ProbeLatch therefore never mixes values from two replies.
    nfMutexLocker lock(m_statusMutex);
    for (size_t i = 0; i < 4; ++i)
        m_latch[i] = proto::GetI32(reply + proto::plat::kLatched + 4 * i);
    return true;
}

// This returns a copy taken under the lock.
std::array<int32_t, 4> DidazIraDevice::ProbeLatch() {
    nfMutexLocker lock(m_statusMutex);
    return m_latch;
}

void DidazIraDevice::ArmProbeFlags() {
    m_probeLatchRead = false;
    m_probeLatchFailed = false;
    m_probeLatchAttempts = 0;
    m_probeDone = false;
}

// An out-of-range role returns 0, the same as a role with no signal mapped. Role 2, for example,
// reads the word at kRoleMasks + 8 of a copy of the IO signal map.
uint32_t DidazIraDevice::SignalRoleMask(int role) {
    if (role < 0 || role >= proto::map::kRoleCount)
        return 0;
    const auto map = IOSignalMap();
    return proto::GetU32(map.data() + proto::map::kRoleMasks + 4 * size_t(role));
}
