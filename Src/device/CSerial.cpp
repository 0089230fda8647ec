// The serial wrapper on top of the platform's serial port. Event masks are
// remembered only: nothing here waits for port events, input is waited for
// with WaitReadable.
#include "CSerial.h"

#include <cerrno>

CSerial::~CSerial() {
    Close();
}

int CSerial::Open(const char* devicePath, size_t /*inQueue*/, size_t /*outQueue*/,
                  bool overlapped) {
    if (m_port.IsOpen())
        return Result(EALREADY);
    if (overlapped)
        return Result(EOPNOTSUPP);
    if (devicePath == nullptr)
        return Result(EINVAL);
    if (int rc = m_port.Open(devicePath); rc != 0)
        return Result(rc);
    // The platform port opens raw, 8N1 at its default rate, flow control off,
    // non-blocking reads: the same state we record here.
    m_eventMask = kDefaultEventMask;
    m_readMode = ReadNonBlocking;
    m_handshake = HandshakeOff;
    return Result(0);
}

int CSerial::Close() {
    return Result(m_port.Close());
}

int CSerial::Configure(uint32_t baud, int dataBits, platform::Parity parity, int stopBits) {
    if (int rc = m_port.Configure(baud, dataBits, parity, stopBits); rc != 0)
        return Result(rc);
    m_baud = baud;
    m_dataBits = dataBits;
    m_parity = parity;
    m_stopBits = stopBits;
    return Result(0);
}

int CSerial::SetEventMask(uint32_t mask) {
    if (!m_port.IsOpen())
        return Result(EBADF);
    m_eventMask = mask;
    return Result(0);
}

int CSerial::SetHandshake(int mode) {
    if (mode != HandshakeOff && mode != HandshakeHardware && mode != HandshakeSoftware)
        return Result(EINVAL);
    if (int rc = m_port.SetFlowControl(platform::FlowControl(mode)); rc != 0)
        return Result(rc);
    m_handshake = mode;
    return Result(0);
}

int CSerial::SetReadMode(int mode) {
    if (mode != ReadNonBlocking && mode != ReadBlocking)
        return Result(EINVAL);
    if (int rc = m_port.SetReadMode(platform::ReadMode(mode)); rc != 0)
        return Result(rc);
    m_readMode = mode;
    return Result(0);
}

int CSerial::Write(const void* data, size_t len, size_t* written) {
    return Result(m_port.Write(data, len, written));
}

int CSerial::Read(void* buffer, size_t len, size_t* read) {
    return Result(m_port.Read(buffer, len, read));
}

int CSerial::WaitReadable(int timeoutMs) {
    int n = m_port.WaitReadable(timeoutMs);
    Result(n < 0 ? m_port.LastError() : 0);
    return n;
}
