// The serial transport: opening and setting up the port, framing on send,
// and the receive loop over the framing decoder.
#include "vexVCOM.h"

#include <algorithm>

#include "Clock.h"
#include "ComNameRegistry.h"
#include "DebugLog.h"
#include "Protocol.h"

namespace {

// The codes this link has always reported for two host-side conditions;
// kept so logs and messages read the same on every platform.
constexpr int kPortAlreadyOpenOSError = 110;
// Recorded as the OS error when fewer bytes were written than the frame holds, because the write
// call itself reported no error.
constexpr int kShortWriteOSError = 29;

// Every port is set to 8 data bits, no parity and 1 stop bit; only the baud rate comes from the
// address.
constexpr int kDataBits = 8;
constexpr int kStopBits = 1;
// A packet whose status word is missing is logged with this status.
constexpr int kNoStatus = 9999;

// A collected byte for a %c in a log line; a blank where there is none.
char CodeChar(const std::vector<uint8_t>& packet, size_t i) {
    // Lets the log line name the command of a packet shorter than four bytes.
    return i < packet.size() ? char(packet[i]) : ' ';
}

} // namespace

// The decoder starts with the largest packet size; each Receive sets it to that call's capacity.
vexVCOM::vexVCOM() : vexCommsDevice("VCOM"), m_decoder(proto::kMaxPacket) {
    m_initialised = true;
}

vexVCOM::~vexVCOM() {
    vexlLog::Write(LOG_DEBUG, "vexVCOM destructor");
}

std::string vexVCOM::GetAddress() const {
    return m_port + ":" + m_baudText;
}

int vexVCOM::OpenComms(const std::string& address) {
    ClearErrors();
    std::string port;
    std::string baudText;
    // A missing colon gives 6 here, where the socket transport gives 101.
    if (!transport::SplitAddress(address, port, baudText)) {
        SetDeviceError(proto::DEV_INVALID_COMM_TYPE, "Cannot parse address '" + address + "'");
        return proto::DEV_INVALID_COMM_TYPE;
    }
    // "115200" gives 115200, and text without leading digits gives 0; the value goes to Configure
    // as read.
    const int baud = transport::LeadingInt(baudText);
    vexlLog::Write(LOG_DEBUG, "serial got '%s', %d baud", port.c_str(), baud);
    // Checked before the address is taken over, so the open port keeps its own.
    if (m_portOpen) {
        SetOSError(kPortAlreadyOpenOSError, "OpenComms() with port already open");
        StoreDeviceError(proto::DEV_ALREADY_OPEN);
        return proto::DEV_ALREADY_OPEN;
    }
    // Stored before opening, so GetAddress reports the attempted port even when the open fails.
    m_port = port;
    m_baudText = baudText;
    m_baud = baud;

    // The registry names the device node behind a COM name; a name without
    // one cannot be opened.
    const std::string path = platform::ComNameRegistry().DevicePath(port);
    // Used for messages only, so an unregistered name shows as given instead of as an empty path.
    const std::string shownPath = path.empty() ? port : path;
    if (int rc = m_serial.Open(path.c_str(), 0, 0, false); rc != 0) {
        SetOSError(rc, "opening '" + shownPath + "'");
        StoreDeviceError(proto::DEV_NOT_FOUND);
        return proto::DEV_NOT_FOUND;
    }
    // Set before configuring so that FailConfigure's Disconnect closes the port; ResetStream drops
    // bytes and framing state left from an earlier connection.
    m_portOpen = true;
    ResetStream();

    // Each setup step that fails closes the port again and returns 101, so a half-configured port
    // does not stay open.
    if (int rc =
            m_serial.Configure(uint32_t(baud), kDataBits, platform::Parity::None, kStopBits);
        rc != 0)
        return FailConfigure(rc, "configuring " + shownPath);
    if (int rc = m_serial.SetEventMask(CSerial::EventNone); rc != 0)
        return FailConfigure(rc, "configuring events for " + shownPath);
    // Non-blocking reads pair with WaitReadable in Receive: the wait does the blocking, and each
    // Read takes only what is already there.
    if (int rc = m_serial.SetReadMode(CSerial::ReadNonBlocking); rc != 0)
        return FailConfigure(rc, "configuring timeout for " + shownPath);
    if (int rc = m_serial.SetHandshake(CSerial::HandshakeOff); rc != 0)
        return FailConfigure(rc, "configuring handshake off for" + shownPath);
    return 0;
}

int vexVCOM::FailConfigure(int code, const std::string& context) {
    SetOSError(code, context);
    // Also resets the stream and clears both errors, which is why they are stored again below.
    Disconnect();
    // Disconnect clears the errors; the caller still needs to know why.
    StoreOSError(code);
    StoreDeviceError(proto::DEV_INIT_FAILED);
    return proto::DEV_INIT_FAILED;
}

void vexVCOM::Disconnect() {
    vexlLog::Write(LOG_DEBUG, "vexVCOM::Disconnect()");
    // A port that is not open is not closed, but the errors are cleared in either case.
    if (m_portOpen) {
        m_serial.Close();
        m_portOpen = false;
        ResetStream();
    }
    ClearErrors();
}

void vexVCOM::ResetStream() {
    // With the state forced to Idle and the packet cleared, the next byte must start a new frame;
    // the two indices then empty the read buffer.
    m_decoder.ForceState(framing::Decoder::State::Idle);
    m_decoder.ClearPacket();
    m_rxPos = 0;
    m_rxLen = 0;
}

int vexVCOM::Send(const uint8_t* data, int length) {
    ClearErrors();
    const PacketCode code(data, length);
    // Rejected before anything is encoded or written.
    if (length < 0 || length > kMaxSendLength || (data == nullptr && length > 0)) {
        SetDeviceError(proto::DEV_WRITE_FAILED,
                       "sending a packet of invalid length " + std::to_string(length));
        return -1;
    }
    // m_frame is kept across sends to reuse its storage and is emptied before each encode.
    m_frame.clear();
    const size_t frameLength = framing::Encode(data, size_t(length), m_frame);
    vexlLog::Write(LOG_PACKET, "Packet sending cmd '%4.4s', len %d (stuffed %d)", code.text, length,
                   int(frameLength));
    // The largest frame is tracked by the stuffed length, the size that goes to the port.
    TrackLargestFrame(uint32_t(frameLength), data, length);

    size_t written = 0;
    if (int rc = m_serial.Write(m_frame.data(), frameLength, &written); rc != 0) {
        SetOSError(rc, std::string("sending command '") + code.text + "'");
        StoreDeviceError(proto::DEV_WRITE_FAILED);
        return -1;
    }
    // A partial write counts as a failure: the OS error is set to 29 without a log line of its
    // own, and the device error line gives the counts, e.g. "sent 10 bytes, should be 14.".
    if (written < frameLength) {
        StoreOSError(kShortWriteOSError);
        SetDeviceError(proto::DEV_WRITE_FAILED, std::string("sending command '") + code.text +
                                                    "' sent " + std::to_string(written) +
                                                    " bytes, should be " +
                                                    std::to_string(frameLength) + ".");
        return -1;
    }
    // Success returns the packet length, not the stuffed frame length.
    return length;
}

int vexVCOM::Receive(uint8_t* buffer, int capacity, double timeoutSeconds) {
    ClearErrors();
    const int timeoutMs = transport::TimeoutMs(timeoutSeconds);
    const uint32_t startMs = platform::MonotonicMs();
    // A null buffer or a negative capacity gives capacity 0, so DeliverPacket copies nothing
    // through a null buffer.
    const size_t cap = buffer == nullptr || capacity < 0 ? 0 : size_t(capacity);
    m_decoder.SetCapacity(cap);

    for (;;) {
        // Bytes left from the previous read are framed first, so a packet that is already buffered
        // is returned without touching the port.
        while (m_rxPos < m_rxLen) {
            if (FeedByte(m_rx[m_rxPos++]))
                return DeliverPacket(buffer, cap);
        }
        // Unsigned subtraction stays correct across a wrap of the millisecond counter: start
        // 0xFFFFFF00 and now 0x100 give 512.
        const uint32_t elapsedMs = platform::MonotonicMs() - startMs;
        if (elapsedMs >= uint32_t(timeoutMs))
            return FailTimeout(startMs, timeoutMs);
        // Waits only the time left, so a 2000 ms timeout with 1500 ms spent waits 500 ms, and
        // repeated waits add up to no more than the timeout.
        const int ready = m_serial.WaitReadable(int(uint32_t(timeoutMs) - elapsedMs));
        if (ready < 0)
            return FailRead(m_serial.LastError());
        // Nothing arrived, so the loop rechecks the elapsed time and then times out.
        if (ready == 0)
            continue;
        size_t got = 0;
        if (int rc = m_serial.Read(m_rx.data(), m_rx.size(), &got); rc != 0)
            return FailRead(rc);
        // A read happens only once the buffer is fully consumed, so overwriting it from index 0
        // loses no bytes.
        m_rxPos = 0;
        // Keeps the indices inside m_rx even if the driver reports more than was asked for.
        m_rxLen = std::min(got, m_rx.size());
    }
}

bool vexVCOM::FeedByte(uint8_t byte) {
    using Event = framing::Decoder::Event;
    // Kept so an invalid-state line can show the state the byte arrived in.
    const framing::Decoder::State before = m_decoder.GetState();
    switch (m_decoder.Feed(byte)) {
    case Event::Complete:
        return true;
    // Logged with the decoder's capacity as maxlen; the receive loop then goes on reading.
    case Event::Dropped: {
        const std::vector<uint8_t>& packet = m_decoder.Packet();
        vexlLog::Write(LOG_ERROR, "VCOM truncated packet, cmd %c%c%c%c, maxlen %u",
                       CodeChar(packet, 0), CodeChar(packet, 1), CodeChar(packet, 2),
                       CodeChar(packet, 3), unsigned(m_decoder.Capacity()));
        break;
    }
    case Event::Restarted:
        vexlLog::Write(LOG_ERROR, "VCOMCmd packet ABORTED, restarting packet");
        break;
    case Event::InvalidStuffing:
        vexlLog::Write(LOG_ERROR, "VCOMCmd invalid stuffed sequence 0x%x, aborting packet",
                       unsigned(byte));
        // The packet is gone; a timeout must not report its bytes as pending.
        m_decoder.ClearPacket();
        break;
    case Event::InvalidState:
        vexlLog::Write(LOG_ERROR, "VCOMCmd invalid state %d, len %d, restarting\n", int(before),
                       int(m_decoder.Packet().size()));
        m_decoder.ClearPacket();
        break;
    case Event::None:
        break;
    }
    // Every event but Complete keeps the receive loop running, so a framing error costs time and
    // not the call.
    return false;
}

int vexVCOM::DeliverPacket(uint8_t* buffer, size_t capacity) {
    const std::vector<uint8_t>& packet = m_decoder.Packet();
    // A packet begun under a larger capacity is cut to this call's.
    const size_t length = std::min(packet.size(), capacity);
    const PacketCode code(packet.data(), int(length));
    // The status word is the four bytes at offset 4; a packet shorter than the header is logged
    // with 9999.
    const int status = length >= proto::kHeaderSize ? proto::GetI32(packet.data() + 4) : kNoStatus;
    // STAT replies are marked as ignored in the log only; they are still copied and returned.
    const bool isStat = length >= 4 && proto::GetU32(packet.data()) == proto::kSTAT;
    vexlLog::Write(LOG_PACKET, "Packet received '%s', sts %d%s, len %d", code.text, status,
                   isStat ? " (ignored)" : "", int(length));
    if (length > 0)
        std::copy_n(packet.begin(), length, buffer);
    // Clearing after the copy readies the decoder for the next packet, while bytes still in m_rx
    // wait for the next Receive.
    m_decoder.ClearPacket();
    return int(length);
}

int vexVCOM::FailTimeout(uint32_t startMs, int timeoutMs) {
    const uint32_t endMs = platform::MonotonicMs();
    const std::vector<uint8_t>& partial = m_decoder.Packet();
    // The partial packet and the framing state stay: the rest of the packet
    // may still come, and the next receive then delivers it whole.
    const std::string cmd(partial.begin(), partial.begin() + std::min<size_t>(partial.size(), 4));
    SetDeviceError(proto::DEV_TIMEOUT, "cmd='" + cmd + "', len=" + std::to_string(partial.size()) +
                                           "', start=" + std::to_string(startMs) +
                                           ", end=" + std::to_string(endMs) +
                                           " (delta=" + std::to_string(endMs - startMs) +
                                           " ms, timeout=" + std::to_string(timeoutMs) + " ms)");
    return -1;
}

int vexVCOM::FailRead(int code) {
    SetOSError(code, "reading response");
    // Like a timeout, a read failure leaves the framing state and the buffered bytes in place.
    StoreDeviceError(proto::DEV_READ_FAILED);
    return -1;
}
