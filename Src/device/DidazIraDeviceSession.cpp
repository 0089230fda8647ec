// The device session: connect and disconnect, identification (INFO), the
// status poll (STAT), machine enable (ENAB), outputs (OUTP) and the board's
// error messages (EMSG).
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "Crc32Stm32.h"
#include "DebugLog.h"
#include "DeviceAddress.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "InfoReply.h"
#include "KeyMarker.h"
#include "StatusNames.h"
#include "vexCommsDevice.h"
#include "vexSocket.h"
#include "vexVCOM.h"

namespace {

// Display names for the ENAB sub-commands, indexed by the same subCmd as kEnableSubCmdCodes. The
// two arrays must keep the same order and length, because SetMachineEnable indexes both with one
// clamped value.
const char* const kEnableSubCmdNames[] = {"No Cmd", "PktTimeout OK", "PktTimeout Not OK",
                                          "Comms Close"};
// Protocol codes for each sub-command, ORed into the ENAB word beside the enable bit in bit 0. For
// example, a disable with Comms Close sends 0 | kEnabCommsClose.
const uint32_t kEnableSubCmdCodes[] = {proto::kEnabNoCmd, proto::kEnabPktTimeoutOk,
                                       proto::kEnabPktTimeoutNotOk, proto::kEnabCommsClose};

// kNoSysErr is placed in every status snapshot whose systemError is zero. kSysErrUnavailable is
// what GetDevSysErrMsg returns when the link is in error or the EMSG exchange fails.
constexpr const char* kNoSysErr = "No Device System Error Message";
constexpr const char* kSysErrUnavailable = "Unable to retrieve device system error message";

}  // namespace

// Delegates with an empty factory, so MakeTransport falls back to the built-in serial and socket
// transports.
DidazIraDevice::DidazIraDevice() : DidazIraDevice(TransportFactory{}) {}

// Seeds the process-wide std::rand generator from the current time. BuildInfoRequest later draws
// its INFO filler bytes from it, and each new device reseeds it.
DidazIraDevice::DidazIraDevice(TransportFactory factory) : m_transportFactory(std::move(factory)) {
    InitHomingQueue();
    std::srand(unsigned(std::time(nullptr)));
}

// An injected factory takes precedence for every connection type, and its result may be null,
// which connect reports as DEV_INIT_FAILED. Without a factory, COM gets vexVCOM, and both TCP and
// UDP get vexSocket.
std::unique_ptr<vexCommsDevice> DidazIraDevice::MakeTransport(int connType) {
    if (m_transportFactory)
        return m_transportFactory(connType);
    if (connType == ConnCOM)
        return std::make_unique<vexVCOM>();
    return std::make_unique<vexSocket>();
}

// The firmware download is ended first. COMMS CLOSE is then sent only when a transport was
// created, the link is up and no comm error is pending. It goes out while the sync thread still
// runs, before Disconnect stops that thread and closes the link.
DidazIraDevice::~DidazIraDevice() {
    const char* prefix = "PGD destructor ";
    vexlLog::Write(LOG_DEBUG, "PGD destructor ");
    EndFirmwareDownload(true);
    if (m_transportCreated && m_connected) {
        if (m_commError) {
            vexlLog::Write(LOG_DEBUG, "%scomm error, skip 'send close'", prefix);
        } else {
            vexlLog::Write(LOG_DEBUG, "%ssending COMMS CLOSE", prefix);
            // COMMS CLOSE travels as a disable with the EnabCommsClose sub-command. A failure can
            // only be logged, since a destructor has no caller to report to.
            if (SetMachineEnable(false, EnabCommsClose) != 0)
                vexlLog::Write(LOG_ERROR, "%sfailed sending COMMS CLOSE", prefix);
        }
        vexlLog::Write(LOG_DEBUG, "%s max send pkt len %u", prefix,
                       m_transport->LargestFrameSent());
    }
    Disconnect();
}

// Runs in order: record the address, stop any old recovery thread, close any old transport, choose
// and open a new one from the address prefix, start the sync thread, wait for a resync, then read
// INFO and STAT. Each failing step returns its own proto::DEV_ code. The prefix test is
// case-insensitive and looks at the first three characters only, so "tcp..." selects TCP and
// "com3" selects the serial port.
int DidazIraDevice::connect(const std::string& address) {
    const char* prefix = "pgd::connect ";
    vexlLog::Write(LOG_INFO, "%s(%s)", "pgd::connect", address.c_str());
    {
        nfMutexLocker lock(m_statusMutex);
        // The address is written under the status mutex because Address() reads it under that
        // mutex from other threads.
        m_address = address;
    }
    // A connect over a live one: its recovery thread and transport go first,
    // or two threads would recover one link.
    StopSyncThread(prefix);
    m_portGone = false;
    {
        nfMutexLocker lock(m_packetMutex);
        // The old link is closed under the packet mutex, so it never closes in the middle of
        // another thread's packet exchange.
        if (m_connected && m_transport != nullptr)
            m_transport->Disconnect();
        m_connected = false;
        if (strncasecmp(address.c_str(), "TCP", 3) == 0 || strncasecmp(address.c_str(), "UDP", 3) == 0) {
            m_connType = strncasecmp(address.c_str(), "TCP", 3) == 0 ? ConnTCP : ConnUDP;
            auto socket = MakeTransport(m_connType);
            // A socket that reports a nonzero OS error code counts as an initialisation failure.
            // On this and the other early returns, m_connected stays false and no sync thread is
            // running.
            if (socket == nullptr || socket->OSErrorCode() != 0)
                return proto::DEV_INIT_FAILED;
            m_transport = std::move(socket);
            m_transportCreated = true;
            if (m_transport->OpenComms(SocketAddress(address)) != 0)
                return proto::DEV_NOT_FOUND;
        } else if (strncasecmp(address.c_str(), "COM", 3) == 0) {
            m_connType = ConnCOM;
            m_transport = MakeTransport(m_connType);
            if (m_transport == nullptr)
                return proto::DEV_INIT_FAILED;
            m_transportCreated = true;
            // The serial port is always opened at 115200 by appending it to the address, so "COM3"
            // is opened as "COM3:115200".
            if (m_transport->OpenComms(address + ":115200") != 0)
                return proto::DEV_NOT_FOUND;
        } else {
            vexlLog::Write(LOG_ERROR, "%s() Invalid COM device '%s'", "pgd::connect",
                           address.c_str());
            return proto::DEV_INVALID_COMM_TYPE;
        }
        // m_connected becomes true only after OpenComms succeeded, and this still happens inside
        // the packet mutex.
        m_connected = true;
    }

    // Stale commands are dropped before the thread starts. m_stopThread is cleared because
    // StopSyncThread left it true, and a new thread would otherwise see the stop flag.
    m_cmdQueue.Clear();
    m_stopThread = false;
    try {
        // std::thread throws when it cannot start a thread. That is reported as DEV_THREAD_ERROR,
        // and in that case the transport stays open and m_connected stays true.
        m_syncThread = std::thread(&DidazIraDevice::SyncThread, this);
    } catch (...) {
        vexlLog::Write(LOG_ERROR, "%scould not create the RESYNC thread! Err %d", prefix, 0);
        return proto::DEV_THREAD_ERROR;
    }

    // There are two waits. The first allows up to 1000 ms for the thread to acknowledge the
    // SyncResync message. The second allows up to 2500 ms, under m_syncLock, for m_syncBusy to
    // clear. A timeout in either wait returns DEV_SYNC_FAILED.
    auto ack = std::make_shared<AckSemaphore>();
    m_cmdQueue.Post(SyncThreadMsg{ack, SyncResync});
    if (ack->WaitFor(std::chrono::milliseconds(1000)) != AckSemaphore::Ok) {
        vexlLog::Write(LOG_ERROR, "%stimeout waiting for cmd ACK", prefix);
        return proto::DEV_SYNC_FAILED;
    }
    {
        std::unique_lock sync(m_syncLock);
        if (!m_syncCv.wait_for(sync, std::chrono::milliseconds(2500), [&] { return !m_syncBusy; })) {
            vexlLog::Write(LOG_ERROR, "%stimeout waiting for sync", prefix);
            return proto::DEV_SYNC_FAILED;
        }
    }
    vexlLog::Write(LOG_INFO, "%ssync to device, syncsts %d (%s)", prefix, m_syncStatus.load(),
                   DeviceStatusName(m_syncStatus).c_str());

    // Identity is read before status, and each failure has its own code (DEV_NO_INFO,
    // DEV_NO_STATUS).
    if (!DeviceInfo()) {
        vexlLog::Write(LOG_ERROR, "%s no device info", prefix);
        return proto::DEV_NO_INFO;
    }
    if (!pgdGetStatus()) {
        vexlLog::Write(LOG_ERROR, "%s could not get status pkt", prefix);
        return proto::DEV_NO_STATUS;
    }
    return proto::DEV_OK;
}

// Ends the resynchronisation thread, if one runs, and waits for it.
void DidazIraDevice::StopSyncThread(const char* prefix) {
    // When the thread is not joinable, none was started or it was already joined. That lets
    // connect and Disconnect both call this function unconditionally.
    if (!m_syncThread.joinable())
        return;
    vexlLog::Write(LOG_DEBUG, "%sterminating resync thread", prefix);
    {
        // The flag is set under m_sleepLock before m_sleepCv is notified. A waiter that checks the
        // flag under that lock therefore sees either the flag or the notification.
        std::lock_guard lock(m_sleepLock);
        m_stopThread = true;
    }
    m_sleepCv.notify_all();
    // The terminate message wakes the thread when it is blocked on the command queue rather than
    // asleep on m_sleepCv.
    m_cmdQueue.Post(SyncThreadMsg{nullptr, SyncTerminate});
    vexlLog::Write(LOG_DEBUG, "%safter POST, now calling Wait", prefix);
    m_syncThread.join();
    vexlLog::Write(LOG_DEBUG, "%sresync thread stopped", prefix);
    // Clearing after the join drops whatever was posted but never taken by the thread.
    m_cmdQueue.Clear();
}

// The sync thread is stopped before the transport closes. ResetIdentity runs only if the link was
// up, and m_connected ends false in every case.
void DidazIraDevice::Disconnect() {
    const char* prefix = "PGD::Disconnect ";
    vexlLog::Write(LOG_DEBUG, "%sisConnected %d", prefix, int(m_connected.load()));
    StopSyncThread(prefix);
    if (m_connected) {
        nfMutexLocker lock(m_packetMutex);
        m_transport->Disconnect();
        ResetIdentity();
    }
    m_connected = false;
}

std::string DidazIraDevice::Address() {
    nfMutexLocker lock(m_statusMutex);
    return m_address;
}

// Placeholder identity: serial "00000", PCB rev -1, kUnknownDeviceType and an all-zero info block.
// After this, GetFirmwareVersion and GetBootLoaderVersion read zeros.
void DidazIraDevice::ResetIdentity() {
    nfMutexLocker lock(m_statusMutex);
    m_identityValid = false;
    m_info.fill(0);
    m_deviceType = kUnknownDeviceType;
    m_serial = "00000";
    m_pcbRev = -1;
}

// One tick: outputs first, then the status poll. Returns false when the link is down or in error,
// or when the outputs left a comm error.
bool DidazIraDevice::pgdUpdate() {
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_DEBUG, "%s while comms error", "pgdUpdate");
        return false;
    }
    SendOutputs();
    // A link that failed on the outputs belongs to the recovery now: asking
    // for the status would wait behind its resynchronisation and hold the
    // tick (and the host's reaction to the fault) for seconds.
    if (m_commError)
        return false;
    return pgdGetStatus();
}

// m_commandMutex is held for the whole poll, so commands that take it (such as
// Encoder_SetPosition) do not interleave with it. The packet mutex covers only the STAT send and
// receive. Decoding, the EMSG query and the store happen after the packet mutex's scope closes.
bool DidazIraDevice::pgdGetStatus() {
    const char* prefix = "pgdGetStatus: ";
    nfMutexLocker command(m_commandMutex);
    std::array<uint8_t, proto::kStatReplySize> reply{};
    {
        nfMutexLocker packet(m_packetMutex);
        if (!m_connected)
            return false;
        uint8_t request[proto::kStatRequestSize] = {};
        // STAT request: the command word, then the spindle-running flag as 1 or 0 at offset 4.
        proto::PutU32(request, proto::kSTAT);
        proto::PutU32(request + 4, m_spindleRunning ? 1 : 0);
        int sent = SendRequest(request, sizeof request);
        // A short send is treated as a broken link: ProcessCommError runs and the poll fails. A
        // nonzero status from ReceivePacket only fails the poll.
        if (sent < int(sizeof request)) {
            vexlLog::Write(LOG_ERROR, "%ssent %d bytes, expected %d", prefix, sent,
                           int(sizeof request));
            ProcessCommError();
            return false;
        }
        int received = 0;
        int sts = ReceivePacket(proto::kSTAT, reply.data(), reply.size(), &received);
        if (sts != 0) {
            vexlLog::Write(LOG_ERROR, "%serror %d (%s) from RcvPkt", prefix, sts,
                           PacketStatusName(sts).c_str());
            return false;
        }
        // The older, shorter reply is accepted. Its missing tail is zeroed, and the G-code line
        // field is set to kOldFirmwareGcodeLine instead of staying zero. Any other length is a
        // comm error.
        if (received == int(proto::kStatReplyOldSize)) {
            vexlLog::Write(LOG_WARNING, "%sgot Rev6 response, padding with zeros", prefix);
            std::memset(reply.data() + proto::kStatReplyOldSize, 0,
                        reply.size() - proto::kStatReplyOldSize);
            proto::PutI32(reply.data() + proto::stat::kGcodeLine, proto::stat::kOldFirmwareGcodeLine);
        } else if (received != int(proto::kStatReplySize)) {
            vexlLog::Write(LOG_ERROR, "%sread %d bytes, expected %d", prefix, received,
                           int(proto::kStatReplySize));
            ProcessCommError();
            return false;
        }
    }

    StatusSnapshot snapshot = DecodeStatusReply(reply.data(), reply.size());
    snapshot.systemErrorText = kNoSysErr;
    // Only a nonzero systemError costs an extra EMSG exchange. Otherwise the fixed kNoSysErr text
    // is used.
    if (snapshot.systemError != 0)
        snapshot.systemErrorText = GetDevSysErrMsg();
    PollProbeLatch(snapshot, prefix);

    nfMutexLocker status(m_statusMutex);
    // positionsSet is carried over from the previous snapshot instead of being taken from the
    // decoded reply.
    snapshot.positionsSet = m_status.positionsSet;
    // m_prevStatus is replaced only by a valid snapshot, so the first poll after start leaves it
    // unchanged.
    if (m_status.valid)
        m_prevStatus = m_status;
    m_status = std::move(snapshot);
    // The free entries now count everything sent before this reply.
    m_sentSinceStatus = 0;
    return true;
}

// Returns kSysErrUnavailable while a comm error is pending or when the EMSG exchange fails.
// Otherwise it returns the board's text, which starts right after the reply header.
std::string DidazIraDevice::GetDevSysErrMsg() {
    if (m_commError) {
        vexlLog::Write(LOG_DEBUG, "%s while comms error", "GetDevSysErrMsg");
        return kSysErrUnavailable;
    }
    uint8_t request[proto::kEmsgRequestSize];
    proto::PutU32(request, proto::kEMSG);
    uint8_t reply[proto::kEmsgReplySize] = {};
    int received = 0;
    if (SendPacketWithResponse(request, sizeof request, reply, sizeof reply, &received) != 0)
        return kSysErrUnavailable;
    // The board's text need not be terminated inside the reply.
    const char* text = reinterpret_cast<const char*>(reply + proto::kHeaderSize);
    // The length is bounded by the bytes after the header. For example, an unterminated text fills
    // all of them.
    return std::string(text, strnlen(text, sizeof reply - proto::kHeaderSize));
}

// INFO request layout: command word, the value 1 at offset 4, random filler with the key group
// marker written over it, then a CRC. The CRC covers the bytes from offset 4 up to kCrc, so the
// command word is excluded, and it must be computed last.
void DidazIraDevice::BuildInfoRequest(uint8_t (&request)[proto::kInfoRequestSize]) {
    proto::PutU32(request, proto::kINFO);
    proto::PutU32(request + 4, 1);
    for (size_t i = 0; i < proto::info::kFillerSize; ++i)
        request[proto::info::kFiller + i] = uint8_t(std::rand());
    WriteKeyGroupMarker(request + proto::info::kFiller, proto::info::kFillerSize, 0);
    proto::PutU32(request + proto::info::kCrc, Crc32Stm32(request + 4, proto::info::kCrc - 4));
}

bool DidazIraDevice::DeviceInfo() {
    uint8_t request[proto::kInfoRequestSize];
    BuildInfoRequest(request);
    {
        nfMutexLocker lock(m_statusMutex);
        // Identity is marked invalid for the duration of the exchange, so concurrent readers do
        // not treat the old identity as current.
        m_identityValid = false;
    }
    std::array<uint8_t, proto::kInfoReplySize> reply{};
    int received = 0;
    int sts = SendPacketWithResponse(request, sizeof request, reply.data(), reply.size(), &received);
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "Error %d (%s) in INFO resp", sts, PacketStatusName(sts).c_str());
        // On failure, everything is cleared to the placeholder identity rather than keeping the
        // old values.
        ResetIdentity();
        return false;
    }
    // Bytes from info::kKept to the end are zeroed before decoding and storing, so m_info keeps
    // only the leading part of the reply.
    std::memset(reply.data() + proto::info::kKept, 0, reply.size() - proto::info::kKept);
    const InfoReply info = DecodeInfoReply(reply.data(), reply.size());
    nfMutexLocker lock(m_statusMutex);
    m_info = reply;
    m_identityValid = true;
    m_deviceType = info.deviceType;
    m_serial = info.serial;
    m_pcbRev = info.pcbRev;
    const std::array<int32_t, 3>& fw = info.firmwareVersion;
    vexlLog::Write(LOG_INFO, "DeviceInfo: DevType %d (%s), S/N '%s', Firmware Ver %d.%d.%d, PCB rev %d (%s)",
                   m_deviceType, GetDeviceTypeName(m_deviceType).c_str(), m_serial.c_str(), fw[0],
                   fw[1], fw[2], m_pcbRev, GetPcbRevName(m_pcbRev).c_str());
    return true;
}

// An out-of-range subCmd falls back to EnabNoCmd; for example, 7 is sent and logged as "No Cmd".
// Packet failures map to DEV_ESTOP_ACTIVE, DEV_NOT_CONFIGURED or DEV_COMM_ERROR. On a boot loader,
// a disable sends nothing and still returns DEV_OK, while an enable returns DEV_NOT_ALLOWED.
int DidazIraDevice::SetMachineEnable(bool enable, int subCmd) {
    const char* prefix = "pgd::SetMachineEnable ";
    if (subCmd < EnabNoCmd || subCmd > EnabCommsClose)
        subCmd = EnabNoCmd;
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_DEBUG, "%s while comms error", prefix);
        // A disable holds on our side at once; the board's packet timeout
        // covers the time until it can be told.
        if (!enable)
            m_enable = false;
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    if (GetDeviceType() >= kBootLoaderTypeOffset) {  // boot loader, or no identity
        m_enable = false;
        if (enable) {
            vexlLog::Write(LOG_WARNING, "%s(%d,%d) with bootloader, ignored, force disabled", prefix,
                           int(enable), subCmd);
            return proto::DEV_NOT_ALLOWED;
        }
    } else {
        // The flag and the request go together: an enable from a host thread
        // and a disable from the tick must not cross between the two, or the
        // flag says the opposite of what the board was told last.
        nfMutexLocker packet(m_packetMutex);
        m_enable = enable;
        uint8_t request[proto::kEnabSize];
        proto::PutU32(request, proto::kENAB);
        // For example, an enable with PktTimeout OK sends 1 | kEnabPktTimeoutOk.
        proto::PutU32(request + 4, (enable ? 1u : 0u) | kEnableSubCmdCodes[subCmd]);
        int sts = SendPacketWithAck(request, sizeof request);
        if (sts != 0) {
            // A refused enable leaves the board off, and so must the flag.
            if (enable)
                m_enable = false;
            vexlLog::Write(LOG_ERROR, "%s(%d,%d) failed, sts %d (%s)", prefix, int(enable), subCmd,
                           sts, PacketStatusName(sts).c_str());
            if (sts == proto::PKT_ESTOP_ACTIVE)
                return proto::DEV_ESTOP_ACTIVE;
            if (sts == proto::PKT_NOT_CONFIGURED)
                return proto::DEV_NOT_CONFIGURED;
            return proto::DEV_COMM_ERROR;
        }
        // m_enableGeneration increases only on an enable the board acknowledged. Disables and
        // refused enables leave it unchanged.
        if (enable)
            ++m_enableGeneration;
    }
    vexlLog::Write(LOG_INFO, "%s machine %sabled, Cmd %s", prefix, enable ? "en" : "dis",
                   kEnableSubCmdNames[subCmd]);
    return proto::DEV_OK;
}

// Sends the whole output word and m_syncOutputsMask in one OUTP packet. A failure is only logged
// here, and pgdUpdate checks m_commError afterwards.
void DidazIraDevice::SendOutputs() {
    uint8_t request[proto::kOutpSize];
    proto::PutU32(request, proto::kOUTP);
    proto::PutU32(request + 4, m_outputBits);
    proto::PutU32(request + 8, m_syncOutputsMask);
    int sts = SendPacketWithAck(request, sizeof request);
    if (sts != 0)
        vexlLog::Write(LOG_ERROR, "PGD::SendOutputs() failed, sts %d (%s)", sts,
                       PacketStatusName(sts).c_str());
}
