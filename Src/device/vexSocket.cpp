// The TCP transport over the platform's stream socket.
#include "vexSocket.h"

#include "Clock.h"
#include "DebugLog.h"
#include "Protocol.h"

vexSocket::vexSocket() : vexCommsDevice("SOCKET") {
    // BSD sockets need no library start-up; the transport is usable at once.
    m_initialised = true;
}

vexSocket::~vexSocket() {
    vexlLog::Write(LOG_DEBUG, "vexSocket destructor");
}

std::string vexSocket::GetAddress() const {
    return m_host + ":" + m_service;
}

int vexSocket::OpenComms(const std::string& address) {
    // Every operation starts by clearing both errors, so the error getters describe only the
    // latest call.
    ClearErrors();
    if (!m_initialised) {
        SetDeviceError(proto::DEV_INIT_FAILED, "Socket not init, cannot connect");
        return proto::DEV_INIT_FAILED;
    }
    std::string host;
    std::string service;
    if (!transport::SplitAddress(address, host, service)) {
        SetDeviceError(proto::DEV_INIT_FAILED, "Cannot parse address '" + address + "'");
        return proto::DEV_INIT_FAILED;
    }
    // A second connection would orphan the first; the open link keeps its address.
    if (m_socket.IsOpen()) {
        SetDeviceError(proto::DEV_ALREADY_OPEN, "OpenComms() with socket already connected");
        return proto::DEV_ALREADY_OPEN;
    }
    // Stored before connecting, so GetAddress shows the last attempted address even when the
    // connect fails.
    m_host = host;
    m_service = service;
    vexlLog::Write(LOG_DEBUG, "socket got ip '%s', socket '%s'", host.c_str(), service.c_str());

    // 0 on success, a negative resolver code, or a positive OS error number.
    const int rc = m_socket.Connect(host, service);
    if (rc == 0)
        return 0;
    // Resolver failures are negative codes, failed attempts OS error numbers.
    if (rc < 0) {
        SetOSError(rc, "socket getaddrinfo failed");
        // Both codes are kept for the caller, but only one log line is written.
        StoreDeviceError(proto::DEV_NOT_FOUND);
        return proto::DEV_NOT_FOUND;
    }
    // A positive rc is not kept as the OS error; only the device error records this failure.
    SetDeviceError(proto::DEV_NOT_FOUND, "Unable to connect to device");
    return proto::DEV_NOT_FOUND;
}

void vexSocket::Disconnect() {
    vexlLog::Write(LOG_DEBUG, "vexSocket::Disconnect()");
    m_socket.Close();
    // Clearing after the close means no error from an earlier operation remains once disconnected.
    ClearErrors();
}

int vexSocket::Send(const uint8_t* data, int length) {
    ClearErrors();
    const PacketCode code(data, length);
    // Checked before the packet is logged or tracked; a null pointer with length 0 passes the
    // check.
    if (length < 0 || (data == nullptr && length > 0)) {
        SetDeviceError(proto::DEV_WRITE_FAILED,
                       "sending a packet of invalid length " + std::to_string(length));
        return -1;
    }
    vexlLog::Write(LOG_PACKET, "Packet sending cmd '%4.4s', len %d", code.text, length);
    // Without framing, the frame length is the packet length.
    TrackLargestFrame(uint32_t(length), data, length);
    const int sent = m_socket.Send(data, size_t(length));
    if (sent < 0) {
        // The OS error comes from the socket's last error, not from the return value.
        SetOSError(m_socket.LastError(), "send failed");
        StoreDeviceError(proto::DEV_WRITE_FAILED);
        return -1;
    }
    // The count is returned as the socket reports it, without comparing it to length.
    return sent;
}

int vexSocket::Receive(uint8_t* buffer, int capacity, double timeoutSeconds) {
    ClearErrors();
    const int timeoutMs = transport::TimeoutMs(timeoutSeconds);
    // Taken before waiting so the timeout message can show how long the wait really lasted.
    const uint32_t startMs = platform::MonotonicMs();
    // A silent board must not hold the caller for ever.
    const int ready = m_socket.WaitReadable(timeoutMs);
    // Zero means nothing arrived within timeoutMs; a timeout of 0 s waits 2000 ms before this
    // error 105.
    if (ready == 0) {
        const uint32_t endMs = platform::MonotonicMs();
        SetDeviceError(proto::DEV_TIMEOUT,
                       "no data, start=" + std::to_string(startMs) + ", end=" +
                           std::to_string(endMs) + " (delta=" + std::to_string(endMs - startMs) +
                           " ms, timeout=" + std::to_string(timeoutMs) + " ms)");
        return -1;
    }
    int got = -1;
    // A negative ready skips the read and leaves got at -1, so a failed wait is reported as a read
    // failure with the socket's last error.
    if (ready > 0) {
        if (buffer == nullptr || capacity <= 0) {
            // Nothing can be taken; reading 0 bytes would look like a close.
            SetDeviceError(proto::DEV_READ_FAILED, "receive with no room");
            return -1;
        }
        got = m_socket.Receive(buffer, size_t(capacity));
    }
    if (got < 0) {
        SetOSError(m_socket.LastError(), "receive failed");
        StoreDeviceError(proto::DEV_READ_FAILED);
        return -1;
    }
    // Zero is returned with the errors still clear, so the caller tells a closed peer from a
    // failure by the count.
    if (got == 0)
        vexlLog::Write(LOG_WARNING, "TCP connection closed");
    return got;
}
