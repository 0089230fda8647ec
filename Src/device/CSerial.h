// A thin serial-port wrapper in the shape the transport uses: open a device
// path, set the line, the event mask, the handshake and the read mode, write
// and read. Every operation returns 0 or the OS error code of its failure and
// keeps it as the last error. Waiting for input is a poll, so a caller never
// has to spin on empty reads. Overlapped (asynchronous) mode is not offered
// here: asking for it gives EOPNOTSUPP.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SerialPort.h"

class CSerial {
public:
    // Port events a caller may ask to be told about.
    enum EventMask : uint32_t {
        EventNone = 0,
        EventRxChar = 0x01, // a byte arrived
        EventRxFlag = 0x02, // the event character arrived
        EventBreak = 0x40,
        EventError = 0x80, // framing, overrun or parity error
    };
    // The mask a freshly opened port gets.
    static constexpr uint32_t kDefaultEventMask = EventRxChar | EventBreak | EventError;

    enum Handshake { HandshakeOff = 0, HandshakeHardware = 1, HandshakeSoftware = 2 };
    enum ReadMode { ReadNonBlocking = 0, ReadBlocking = 1 };

    CSerial() = default;
    virtual ~CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    // Opens the port for exclusive use. EALREADY if this object has one open.
    // The queue sizes are advisory: the kernel sizes its own buffers.
    virtual int Open(const char* devicePath, size_t inQueue, size_t outQueue, bool overlapped);
    // 0 also when nothing was open.
    virtual int Close();
    bool IsOpen() const { return m_port.IsOpen(); }

    virtual int Configure(uint32_t baud, int dataBits, platform::Parity parity, int stopBits);
    virtual int SetEventMask(uint32_t mask);
    virtual int SetHandshake(int mode);
    virtual int SetReadMode(int mode);

    // Writes the whole buffer; written (if given) gets the count.
    virtual int Write(const void* data, size_t len, size_t* written);
    // One read of what is there (non-blocking mode: possibly nothing).
    virtual int Read(void* buffer, size_t len, size_t* read);
    // Waits up to timeoutMs for input: 1 readable (hang-up included, the next
    // Read reports it), 0 timeout, -1 failure (see LastError()).
    virtual int WaitReadable(int timeoutMs);

    uint32_t GetBaudRate() const { return m_baud; }
    int GetDataBits() const { return m_dataBits; }
    platform::Parity GetParity() const { return m_parity; }
    int GetStopBits() const { return m_stopBits; }
    int GetHandshake() const { return m_handshake; }
    uint32_t GetEventMask() const { return m_eventMask; }
    int GetReadMode() const { return m_readMode; }

    int LastError() const { return m_lastError; }

private:
    int Result(int code) { return m_lastError = code; }

    platform::SerialPort m_port;
    int m_lastError = 0;
    uint32_t m_baud = 0;
    int m_dataBits = 8;
    platform::Parity m_parity = platform::Parity::None;
    int m_stopBits = 1;
    int m_handshake = HandshakeOff;
    uint32_t m_eventMask = EventNone;
    int m_readMode = ReadNonBlocking;
};
