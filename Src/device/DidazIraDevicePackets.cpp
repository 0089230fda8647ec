// Packet exchange with the board: a command answered by an ACK, a request
// answered by a response, and the receive loop that skips device messages,
// runts and stray packets. Every exchange holds the packet mutex.
#include <cstring>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "PacketLog.h"
#include "StatusNames.h"
#include "vexCommsDevice.h"

namespace {

// The code as text for log lines, from the first four bytes of a packet.
std::string CodeText(uint32_t code) {
    // PutU32 fills the first four bytes and the fifth ends the string, so a code of four non-zero
    // bytes prints as four characters, while a zero byte inside the code cuts the text short
    // there.
    char text[5];
    proto::PutU32(reinterpret_cast<uint8_t*>(text), code);
    text[4] = '\0';
    return text;
}

}  // namespace

// The header is written once, when a log is attached. Passing null detaches the log and writes
// nothing. Records only reach an attached log while m_packetLogging is set.
void DidazIraDevice::SetPacketLog(vexlExtraLog* log) {
    m_packetLog = log;
    if (log != nullptr)
        WritePacketLogHeader(*log);
}

// The recorder gets every packet in both directions. The attached log gets the same bytes, but
// without the sent flag.
void DidazIraDevice::LogPacket(const uint8_t* data, size_t len, bool sent) {
    m_packetRecorder.Record(data, len, sent);
    if (m_packetLog != nullptr && m_packetLogging)
        WritePacketLogRecord(*m_packetLog, data, len);
}

// The packet is logged before it goes out, so one that fails to send is still recorded.
// m_packetsSent counts attempts, not full sends. Callers compare the returned byte count with len.
int DidazIraDevice::SendRequest(const uint8_t* packet, size_t len) {
    LogPacket(packet, len, true);
    int sent = m_transport->Send(packet, int(len));
    ++m_packetsSent;
    return sent;
}

// The packet mutex is held from the send until the reply is read, so no other exchange can take
// this ACK. The result is the status word of the ACK, so a NAK's status reaches the caller
// unchanged.
int DidazIraDevice::SendPacketWithAck(const uint8_t* packet, size_t len) {
    const char* prefix = "SendPacketWithAck: ";
    nfMutexLocker lock(m_packetMutex);
    if (!m_connected)
        return proto::PKT_NOT_CONNECTED;
    int sent = SendRequest(packet, len);
    // A short send counts as a link failure: ProcessCommError queues a recovery before the failure
    // status is returned.
    if (sent < int(len)) {
        vexlLog::Write(LOG_ERROR, "%spkt '%4.4s' sent %d bytes, expected %d", prefix,
                       reinterpret_cast<const char*>(packet), sent, int(len));
        ProcessCommError();
        return proto::PKT_SEND_FAILED;
    }
    uint8_t ack[proto::kAckSize] = {};
    int received = 0;
    // ReceivePacket waits for a packet whose first four bytes match the request's code.
    int sts = ReceivePacket(proto::GetU32(packet), ack, sizeof ack, &received);
    if (sts != 0)
        return sts;
    // Only a packet exactly kAckSize long is taken as the ACK. Any other length is treated as
    // corrupt and also starts a recovery.
    if (received == int(proto::kAckSize))
        return proto::GetI32(ack + 4);
    vexlLog::Write(LOG_ERROR, "%spkt '%4.4s' received %d bytes, expected %d", prefix,
                   reinterpret_cast<const char*>(packet), received, int(proto::kAckSize));
    ProcessCommError();
    return proto::PKT_ACK_CORRUPT;
}

// A packet of exactly responseSize bytes is the response, and one of kAckSize bytes is an ACK/NAK.
// If both sizes are equal, the response branch wins. *receivedLen is set on every return except
// not-connected, where it keeps the caller's value.
int DidazIraDevice::SendPacketWithResponse(const uint8_t* packet, size_t len, uint8_t* response,
                                           size_t responseSize, int* receivedLen) {
    const char* prefix = "SendPacketWithResponse: ";
    if (responseSize < proto::kHeaderSize) {
        if (receivedLen != nullptr)
            *receivedLen = proto::PKT_ACK_CORRUPT;
        return proto::PKT_ACK_CORRUPT;
    }
    nfMutexLocker lock(m_packetMutex);
    if (!m_connected)
        return proto::PKT_NOT_CONNECTED;
    int sent = SendRequest(packet, len);
    if (sent < int(len)) {
        vexlLog::Write(LOG_ERROR, "%s'%4.4s' sent %d bytes, expected %d", prefix,
                       reinterpret_cast<const char*>(packet), sent, int(len));
        if (receivedLen != nullptr)
            *receivedLen = sent;
        ProcessCommError();
        return proto::PKT_SEND_FAILED;
    }
    int received = 0;
    // The response and an ACK carry the request's code, so ReceivePacket returns whichever comes.
    int sts = ReceivePacket(proto::GetU32(packet), response, responseSize, &received);
    if (sts != 0) {
        if (receivedLen != nullptr)
            *receivedLen = received;
        return sts;
    }
    // The length must match exactly. Even a longer packet falls through to the corrupt case below.
    if (received == int(responseSize)) {
        if (receivedLen != nullptr)
            *receivedLen = received;
        return proto::GetI32(response + 4);
    }
    if (received == int(proto::kAckSize)) {
        int ack = proto::GetI32(response + 4);
        vexlLog::Write(LOG_ERROR, "%s'%4.4s' got ACK/NAK pkt instead of response, ack=%d (%s)",
                       prefix, reinterpret_cast<const char*>(packet), ack,
                       PacketStatusName(ack).c_str());
        if (receivedLen != nullptr)
            *receivedLen = int(proto::kAckSize);
        // An ACK that says "no error" still carries no response: the caller
        // must not read the rest of its buffer as one.
        return ack == proto::PKT_OK ? int(proto::PKT_ACK_CORRUPT) : ack;
    }
    // For any other length the caller is told that nothing usable arrived (*receivedLen = 0), and
    // a recovery is queued.
    vexlLog::Write(LOG_ERROR, "%s'%4.4s' read %d bytes, expected %d", prefix,
                   reinterpret_cast<const char*>(packet), received, int(responseSize));
    if (receivedLen != nullptr)
        *receivedLen = 0;
    ProcessCommError();
    return proto::PKT_ACK_CORRUPT;
}

// The loop reads until a packet with the expected code arrives or the transport fails or closes.
// Runts, device messages and packets with other codes are dropped without resending, and nothing
// bounds how many are skipped. Callers hold the packet mutex.
int DidazIraDevice::ReceivePacket(uint32_t expectedCode, uint8_t* dest, size_t copyLen,
                                  int* receivedLen) {
    const char* prefix = "ReceivePacket: ";
    std::string expected = CodeText(expectedCode);
    for (;;) {
        uint8_t buf[proto::kMaxPacket];
        // Zeroing the buffer means the runt log shows zeros past len, and bytes copied to dest
        // beyond len are zeros.
        std::memset(buf, 0, sizeof buf);
        int len = m_transport->Receive(buf, int(sizeof buf), -1.0);
        if (len < 0) {
            vexlLog::Write(LOG_ERROR, "%spkt '%4.4s' no response packet, OSerr %ld (%s), DevErr %d (%s)",
                           prefix, expected.c_str(), long(m_transport->OSErrorCode()),
                           m_transport->OSErrorText().c_str(), m_transport->DeviceErrorCode(),
                           m_transport->DeviceErrorText().c_str());
            *receivedLen = 0;
            ProcessCommError();
            return proto::PKT_TIMEOUT;
        }
        // A zero length is taken as a closed port. m_portGone is set before ProcessCommError, so
        // the recovery reopens the port instead of only resynchronising.
        if (len == 0) {
            vexlLog::Write(LOG_ERROR, "%spkt '%4.4s' got zero len, port closed? OSerr %ld, DevErr %d",
                           prefix, expected.c_str(), long(m_transport->OSErrorCode()),
                           m_transport->DeviceErrorCode());
            *receivedLen = 0;
            m_portGone = true;
            ProcessCommError();
            return proto::PKT_NOT_CONNECTED;
        }
        // A packet shorter than a header has no code to match. It is logged with its first seven
        // bytes and never reaches the packet log.
        if (len < int(proto::kHeaderSize)) {
            vexlLog::Write(LOG_ERROR,
                           "%scmd '%4.4s' got runt pkt len=%d: %.2x %.2x %.2x %.2x %.2x "
                           "%.2x %.2x",
                           prefix, expected.c_str(), len, buf[0], buf[1], buf[2], buf[3], buf[4],
                           buf[5], buf[6]);
            continue;
        }
        LogPacket(buf, size_t(len), false);
        uint32_t code = proto::GetU32(buf);
        if (code == expectedCode) {
            // copyLen bytes are copied, capped at the buffer size, regardless of len. dest must
            // hold copyLen bytes, and any bytes past the packet come from the zeroed buffer.
            std::memcpy(dest, buf, std::min(copyLen, sizeof buf));
            *receivedLen = len;
            return 0;
        }
        if (code == proto::kMSG) {
            // The text is the board's: it ends inside the packet, terminated or not.
            std::string text(reinterpret_cast<const char*>(buf + proto::kHeaderSize),
                             strnlen(reinterpret_cast<const char*>(buf + proto::kHeaderSize),
                                     size_t(len) - proto::kHeaderSize));
            vexlLog::Write(LOG_DEBUG, "DEVMSG: %s", text.c_str());
            continue;
        }
        // Any other code is a stray reply. Its status word is logged and the loop reads the next
        // packet.
        uint32_t sts = proto::GetU32(buf + 4);
        vexlLog::Write(LOG_ERROR, "%scmd '%4.4s' got ack pkt '%4.4s' acksts %lu (%s), retrying",
                       prefix, expected.c_str(), CodeText(code).c_str(), (unsigned long)sts,
                       PacketStatusName(int32_t(sts)).c_str());
    }
}
