// Link recovery: the resynchronisation thread, the ECHO synchronisation with
// its reads of stale replies, the processing of wire failures and the link
// states queued for the polling cycle.
#include "Clock.h"
#include "ComNameRegistry.h"
#include "DebugLog.h"
#include "DeviceAddress.h"
#include "DeviceScan.h"
#include "DidazIraDevice.h"
#include "StatusNames.h"
#include "ThreadName.h"
#include "vexCommsDevice.h"

namespace {

// This is how long ProcessCommError waits for the resynchronisation thread to take a command.
constexpr auto kAckTimeout = std::chrono::milliseconds(1000);
// This is the number of ECHO exchanges SyncComms tries before it reports DEV_SYNC_FAILED.
constexpr int kEchoAttempts = 2;
// After a mismatched ECHO reply, up to this many further packets are read, looking for the
// matching one.
constexpr int kJabberReads = 4;
// A board that stays away is looked for on every reconnect at first, then
// on every fifth: each search probes every USB port, other boards' too.
constexpr int kEagerSearches = 10;
// Attempts 1 to 10 search. After that, attempts 11 to 14 return at once, 15 searches, then 20, 25
// and so on.
constexpr int kLaterSearchEvery = 5;

}  // namespace

// This sleeps up to ms but returns as soon as stop is requested. The predicate is checked first,
// so a stop set before the call returns at once.
void DidazIraDevice::SleepUnlessStopped(int ms) {
    std::unique_lock lock(m_sleepLock);
    m_sleepCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stopThread.load(); });
}

// The flag is changed under the lock and waiters are woken after it is released, so they see the
// new value.
void DidazIraDevice::SetSyncBusy(bool busy) {
    {
        std::lock_guard sync(m_syncLock);
        m_syncBusy = busy;
    }
    m_syncCv.notify_all();
}

// The thread id is recorded for ProcessCommError's self-check. Each command runs a state machine:
// find device (50 ms) leads to reconnect, reconnect (1 s, reopening a gone port) leads to resync,
// and resync either finishes or goes back to reconnect. Commands that arrive during a recovery are
// only logged, except terminate. Busy is cleared after each recovery.
void DidazIraDevice::SyncThread() {
    const char* prefix = "pgd::SyncThread ";
    m_syncThreadId = std::this_thread::get_id();
    platform::NameThisThread("vexl-resync");
    vexlLog::Write(LOG_DEBUG, "%sstarting", prefix);
    while (!StopRequested()) {
        vexlLog::Write(LOG_DEBUG, "%swaiting for cmd", prefix);
        SyncThreadMsg msg = m_cmdQueue.Receive();
        vexlLog::Write(LOG_DEBUG, "%scmd %d (%s)", prefix, msg.cmd, SyncCmdName(msg.cmd).c_str());
        if (msg.cmd == SyncTerminate)
            break;

        {
            // Busy before the acknowledgement, so a sender that has it can
            // wait for the end of the recovery.
            std::lock_guard sync(m_syncLock);
            m_syncBusy = true;
        }
        if (msg.ack)
            msg.ack->Post();
        // Command values double as the states of the loop.
        int state = msg.cmd;
        bool done = false;
        while (!done && !StopRequested()) {
            // At most one queued command is taken on each step of the loop.
            if (std::optional<SyncThreadMsg> queued = m_cmdQueue.TryReceive()) {
                if (queued->cmd == SyncTerminate) {
                    vexlLog::Write(LOG_DEBUG, "%sgot TERMINATE in resync loop, exiting", prefix);
                    SetSyncBusy(false);
                    vexlLog::Write(LOG_DEBUG, "%sexiting", prefix);
                    return;
                }
                vexlLog::Write(LOG_DEBUG, "%sgot cmd %d (%s) in resync loop", prefix, queued->cmd,
                               SyncCmdName(queued->cmd).c_str());
            }
            switch (state) {
            case SyncFindDevice:
                SleepUnlessStopped(50);
                state = SyncReconnect;
                break;
            case SyncReconnect:
                SleepUnlessStopped(1000);
                // A port that has gone stays dead however often it is asked:
                // no resynchronisation before it is open again.
                if (m_portGone && !StopRequested() && !ReopenLink())
                    break;
                state = SyncResync;
                break;
            case SyncResync: {
                int sts = SyncComms();
                m_syncStatus = sts;
                vexlLog::Write(LOG_DEBUG, "%sSyncComms returned %d (%s)", prefix, sts,
                               DeviceStatusName(sts).c_str());
                // An abort leaves the state unchanged; the loop condition then ends the recovery.
                if (sts == proto::DEV_ABORTED) {
                    vexlLog::Write(LOG_DEBUG, "%sSyncComms() got TestDestroy()", prefix);
                } else if (sts == proto::DEV_SYNC_FAILED) {
                    vexlLog::Write(LOG_ERROR, "%sRESYNC failed, trying reconnect", prefix);
                    state = SyncReconnect;
                } else if (m_reopened && !SameBoardAnswers()) {
                    m_portGone = true;
                    state = SyncReconnect;
                } else {
                    // Success includes a board without ECHO support (DEV_NOT_ALLOWED). The comm
                    // error is cleared under its mutex, and CommsSyncd is queued for
                    // GetCommsStatus.
                    vexlLog::Write(LOG_DEBUG, "%sRESYNC success (sync %ssupported)", prefix,
                                   sts == proto::DEV_NOT_ALLOWED ? "NOT " : "");
                    done = true;
                    if (m_reopened)
                        DisableRegainedBoard();
                    m_reopened = false;
                    m_lostSerial.clear();
                    nfMutexLocker lock(m_commErrorMutex);
                    m_commError = false;
                    m_commStatusQueue.Post(CommsSyncd);
                }
                break;
            }
            default:
                // An unknown command is treated as a resync.
                vexlLog::Write(LOG_DEBUG, "%sinvalid cmd %d, presuming RESYNC", prefix, state);
                state = SyncResync;
                break;
            }
            vexlLog::Write(LOG_DEBUG, "%sTestDestroy()=%d", prefix, int(StopRequested()));
        }
        SetSyncBusy(false);
    }
    vexlLog::Write(LOG_DEBUG, "%sexiting", prefix);
}

// The serial is taken once per loss while the identity is valid, and kept until a successful
// recovery clears it. Returning false leaves the thread in reconnect for another try.
bool DidazIraDevice::ReopenLink() {
    const char* prefix = "pgd::SyncThread ";
    if (m_lostSerial.empty() && IdentityValid())
        m_lostSerial = GetSerialNumber();
    const std::string oldAddress = Address();
    // A COM name found by the scan is only where the board was: a known
    // board is looked for by its serial number. A fixed address (and a
    // board on TCP) is where the user says the board is.
    const bool search = m_connType == ConnCOM && !m_lostSerial.empty() && !m_fixedAddress;
    // The first search is reported; later ones only in the detailed log.
    const int attempt = ++m_reopenAttempts;
    // Throttled attempts return before anything is disconnected or logged.
    if (search && attempt > kEagerSearches && attempt % kLaterSearchEvery != 0)
        return false;
    const int level = attempt == 1 ? LOG_INFO : LOG_DEBUG;
    vexlLog::Write(level, "%sport %s gone, reopening", prefix, oldAddress.c_str());
    {
        // The transport is closed under the packet mutex, so no exchange uses it while it closes.
        nfMutexLocker packet(m_packetMutex);
        m_transport->Disconnect();
    }
    std::string address = oldAddress;
    if (search) {
        address = FindBoardPort(m_lostSerial);
        if (address.empty()) {
            vexlLog::Write(level, "%sboard S/N '%s' not found, retrying", prefix,
                           m_lostSerial.c_str());
            return false;
        }
        if (platform::ComNameRegistry::CanonicalName(address) !=
            platform::ComNameRegistry::CanonicalName(oldAddress))
            vexlLog::Write(LOG_INFO, "%sboard S/N '%s' moved from %s to %s", prefix,
                           m_lostSerial.c_str(), oldAddress.c_str(), address.c_str());
    }
    // A COM port is opened at 115200; a TCP board goes through SocketAddress.
    const std::string open = m_connType == ConnCOM ? address + ":115200" : SocketAddress(address);
    nfMutexLocker packet(m_packetMutex);
    if (int rc = m_transport->OpenComms(open); rc != 0) {
        vexlLog::Write(level == LOG_INFO ? LOG_ERROR : LOG_DEBUG, "%sreopening %s failed, %d (%s)",
                       prefix, address.c_str(), rc, DeviceStatusName(rc).c_str());
        return false;
    }
    {
        nfMutexLocker lock(m_statusMutex);
        m_address = address;
    }
    // Failures of the dead port that came in meanwhile are history now.
    m_portGone = false;
    // m_reopened makes the resync check who answers. The attempt count is reset, so the next loss
    // starts with eager searches again.
    m_reopened = true;
    m_reopenAttempts = 0;
    vexlLog::Write(LOG_INFO, "%sport %s reopened", prefix, address.c_str());
    return true;
}

// The scan ends early when stop is requested. An empty result means the serial was not found.
std::string DidazIraDevice::FindBoardPort(const std::string& serial) {
    DeviceScanResult scan;
    scan.wantedSerial = serial;
    AutoScan(scan, [this] { return StopRequested(); });
    return FindPortBySerial(scan, serial);
}

// A board regained on a new port starts disabled, whatever it was told
// before it left: the user enables it again.
void DidazIraDevice::DisableRegainedBoard() {
    const char* prefix = "pgd::SyncThread ";
    vexlLog::Write(LOG_INFO, "%sboard S/N '%s' is back at %s", prefix, m_lostSerial.c_str(),
                   Address().c_str());
    // The board is marked disabled locally before the ENAB packet is sent. A failed ENAB is only
    // logged, and the recovery still counts as done.
    m_enable = false;
    uint8_t request[proto::kEnabSize];
    proto::PutU32(request, proto::kENAB);
    proto::PutU32(request + 4, proto::kEnabNoCmd);
    if (int sts = SendPacketWithAck(request, sizeof request); sts != 0)
        vexlLog::Write(LOG_ERROR, "%sdisabling the regained board failed, sts %d (%s)", prefix, sts,
                       PacketStatusName(sts).c_str());
}

// DeviceInfo overwrites the stored identity, hence the snapshot and restore. With no lost serial,
// any board is accepted and its identity kept. m_foreignSerial is cleared on a match, so a later
// foreign board is reported again.
bool DidazIraDevice::SameBoardAnswers() {
    const char* prefix = "pgd::SyncThread ";
    // Asking who answers must not make it ours: the identity of the board
    // that left stays until that board is back.
    struct Identity {
        bool valid;
        std::array<uint8_t, proto::kInfoReplySize> info;
        int type;
        std::string serial;
        int pcbRev;
    } before;
    {
        nfMutexLocker lock(m_statusMutex);
        before = {m_identityValid, m_info, m_deviceType, m_serial, m_pcbRev};
    }
    auto restore = [&] {
        nfMutexLocker lock(m_statusMutex);
        m_identityValid = before.valid;
        m_info = before.info;
        m_deviceType = before.type;
        m_serial = before.serial;
        m_pcbRev = before.pcbRev;
    };
    if (!DeviceInfo()) {
        vexlLog::Write(LOG_ERROR, "%sno identity from the reopened port", prefix);
        restore();
        return false;
    }
    std::string serial = GetSerialNumber();
    if (!m_lostSerial.empty() && serial != m_lostSerial) {
        restore();
        // Reported once for each board that shows up; the link stays down
        // until ours is back, for its settings and positions are not this
        // board's.
        const bool first = serial != m_foreignSerial;
        vexlLog::Write(first ? LOG_ERROR : LOG_DEBUG, "%sS/N '%s' answers at %s, not '%s'", prefix,
                       serial.c_str(), Address().c_str(), m_lostSerial.c_str());
        if (first) {
            m_foreignSerial = serial;
            nfMutexLocker lock(m_statusMutex);
            m_linkNotice = "Device S/N '" + serial + "' at " + m_address +
                           " is not the device S/N '" + m_lostSerial + "', not used";
        }
        return false;
    }
    m_foreignSerial.clear();
    return true;
}

// The notice is handed out once and emptied; the result is empty when there is none.
std::string DidazIraDevice::TakeLinkNotice() {
    nfMutexLocker lock(m_statusMutex);
    std::string notice;
    notice.swap(m_linkNotice);
    return notice;
}

// Each attempt sends a new sequence number with the current milliseconds, and the reply must echo
// both. For example, a reply carrying seq 6 for request 7 is stale, so up to four more ECHO
// packets are read for seq 7. A failed exchange goes straight to the next attempt.
int DidazIraDevice::SyncComms() {
    const char* prefix = "PGD::SyncComms ";
    int result = proto::DEV_SYNC_FAILED;
    int attempts = 0;
    while (result == proto::DEV_SYNC_FAILED && attempts < kEchoAttempts) {
        ++attempts;
        uint32_t seq = ++m_echoSeq;
        uint32_t now = platform::MonotonicMs();
        if (StopRequested())
            return proto::DEV_ABORTED;
        vexlLog::Write(LOG_DEBUG, "%sECHO #%d", prefix, int(seq));
        uint32_t echoedSeq = 0, echoedTime = 0;
        int sts = SendECHO(now, seq, &echoedSeq, &echoedTime);
        if (sts == 0 && echoedSeq == seq && echoedTime == now) {
            result = proto::DEV_OK;
        } else if (sts == proto::PKT_UNKNOWN_COMMAND || sts == proto::PKT_BOOTLOADER_RUNNING) {
            result = proto::DEV_NOT_ALLOWED;
        } else if (sts != 0) {
            vexlLog::Write(LOG_DEBUG, "%sSendECHO failed, pktsts %d", prefix, sts);
        } else {
            // A reply to an earlier exchange: read on until ours comes.
            vexlLog::Write(LOG_DEBUG, "%smismatch %lu/%lu, %lu/%lu, read more", prefix,
                           (unsigned long)echoedSeq, (unsigned long)seq, (unsigned long)echoedTime,
                           (unsigned long)now);
            // During a recovery m_commError is set, so the ProcessCommError calls made by these
            // reads only log.
            nfMutexLocker lock(m_packetMutex);
            for (int jabber = 0; jabber < kJabberReads && result == proto::DEV_SYNC_FAILED; ++jabber) {
                if (StopRequested())
                    return proto::DEV_ABORTED;
                uint8_t reply[proto::kEchoReplySize] = {};
                int received = 0;
                int rs = ReceivePacket(proto::kECHO, reply, sizeof reply, &received);
                // A timeout ends the extra reads and this attempt.
                if (rs == proto::PKT_TIMEOUT)
                    break;
                if (rs != 0) {
                    vexlLog::Write(LOG_DEBUG, "%sunexpected sts %d (%s), jabber %d", prefix, rs,
                                   PacketStatusName(rs).c_str(), jabber);
                    continue;
                }
                int status = proto::GetI32(reply + 4);
                // The length tells a full ECHO reply from an ACK/NAK carrying the same code.
                if (received == int(proto::kEchoReplySize)) {
                    uint32_t s = proto::GetU32(reply + 8), t = proto::GetU32(reply + 12);
                    if (status == 0 && s == seq && t == now) {
                        result = proto::DEV_OK;
                    } else {
                        vexlLog::Write(LOG_DEBUG, "%smismatch ack %d (%s), %lu/%lu, %lu/%lu, jabber %d",
                                       prefix, status, PacketStatusName(status).c_str(),
                                       (unsigned long)s, (unsigned long)seq, (unsigned long)t,
                                       (unsigned long)now, jabber);
                    }
                } else if (received == int(proto::kAckSize)) {
                    if (status == proto::PKT_UNKNOWN_COMMAND || status == proto::PKT_BOOTLOADER_RUNNING)
                        result = proto::DEV_NOT_ALLOWED;
                    else
                        vexlLog::Write(LOG_DEBUG, "%sgot ACK, pktsts %d (%s)", prefix, status,
                                       PacketStatusName(status).c_str());
                } else {
                    vexlLog::Write(LOG_DEBUG, "%sgot resp wrong size %d expected %d", prefix,
                                   received, int(proto::kEchoReplySize));
                }
            }
        }
    }
    const char* word = result == proto::DEV_OK         ? "SUCCESS"
                       : result == proto::DEV_NOT_ALLOWED ? "NOT SUPPORTED"
                                                          : "FAILED";
    vexlLog::Write(LOG_INFO, "%s%s (loopcnt %d)", prefix, word, attempts);
    return result;
}

// The request carries the sequence number at offset 4 and the time at 8; the reply echoes them at
// 8 and 12. -999 shows in the log when SendPacketWithResponse returns before setting the length.
int DidazIraDevice::SendECHO(uint32_t time, uint32_t seq, uint32_t* echoedSeq,
                             uint32_t* echoedTime) {
    const char* prefix = "PGD::SendECHO ";
    uint8_t request[proto::kEchoRequestSize];
    proto::PutU32(request, proto::kECHO);
    proto::PutU32(request + 4, seq);
    proto::PutU32(request + 8, time);
    uint8_t reply[proto::kEchoReplySize] = {};
    int received = -999;
    int sts = SendPacketWithResponse(request, sizeof request, reply, sizeof reply, &received);
    if (sts != 0) {
        vexlLog::Write(LOG_DEBUG, "%sfailed, rxlen %d, sts %d (%s)", prefix, received, sts,
                       PacketStatusName(sts).c_str());
        return sts;
    }
    if (received != int(proto::kEchoReplySize)) {
        vexlLog::Write(LOG_DEBUG, "%sgot resp wrong size %d expected %d", prefix, received,
                       int(proto::kEchoReplySize));
        return proto::PKT_BAD_SIZE;
    }
    *echoedSeq = proto::GetU32(reply + 8);
    *echoedTime = proto::GetU32(reply + 12);
    return 0;
}

// An OS error marks the port gone and asks for a reconnect; any other error asks for a resync.
// Only the first error before recovery clears m_commError posts a status and a command; later ones
// only log.
void DidazIraDevice::ProcessCommError() {
    const char* prefix = "pgd::ProcessCommError ";
    int devErr = 0;
    int osErr = 0;
    {
        // Callers hold the packet mutex already; it is recursive.
        nfMutexLocker packet(m_packetMutex);
        devErr = m_transport ? m_transport->DeviceErrorCode() : 0;
        osErr = m_transport ? m_transport->OSErrorCode() : 0;
    }
    if (osErr != 0)
        m_portGone = true;
    {
        nfMutexLocker lock(m_commErrorMutex);
        bool already = m_commError;
        vexlLog::Write(LOG_ERROR, "%sdeverr %d, OSerr %d%s", prefix, devErr, osErr,
                       already ? " [IGNORED]" : "");
        if (already)
            return;
        m_commError = true;
        // The transition is queued for GetCommsStatus.
        m_commStatusQueue.Post(osErr != 0 ? CommsNoDevice : CommsLostSync);
    }
    int cmd = osErr != 0 ? SyncReconnect : SyncResync;
    vexlLog::Write(LOG_INFO, "%ssend cmd %d (%s) to resync thread", prefix, cmd,
                   SyncCmdName(cmd).c_str());
    auto ack = std::make_shared<AckSemaphore>();
    m_cmdQueue.Post(SyncThreadMsg{ack, cmd});
    // On the resynchronisation thread itself the acknowledgement cannot come
    // until the running recovery is over; it will see the command then.
    if (std::this_thread::get_id() == m_syncThreadId.load())
        return;
    if (ack->WaitFor(kAckTimeout) != AckSemaphore::Ok)
        vexlLog::Write(LOG_ERROR, "%stimeout waiting for cmd ACK", prefix);
}

// Each call first returns one queued transition, if any; only when the queue is empty does it
// report the current link state.
int DidazIraDevice::GetCommsStatus() {
    nfMutexLocker lock(m_commErrorMutex);
    if (std::optional<int> status = m_commStatusQueue.TryReceive())
        return *status;
    return m_connected && !m_commError ? CommsOK : CommsError;
}
