// The serial transport for the board's USB virtual COM port. Each packet
// travels in a DLE STX ... DLE ETX frame with every DLE doubled. A receive
// waits for input without spinning, reads what is there in one go and frames
// it byte by byte; bytes after a complete packet, and a packet cut off by a
// timeout, stay in the object for the next receive.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CSerial.h"
#include "FrameCodec.h"
#include "vexCommsDevice.h"

class vexVCOM : public vexCommsDevice {
public:
    vexVCOM();
    ~vexVCOM() override;

    // "<port>:<baud text>".
    std::string GetAddress() const override;
    // Address "COMn:<baud>": 0, 6 (no ':'), 100 (already open), 102 (cannot
    // open), 101 (cannot set the port up).
    int OpenComms(const std::string& address) override;
    void Disconnect() override;
    // The next packet within the timeout (seconds; 0 or less: 2 s), cut to the
    // capacity: its length, or -1 with device error 105 (timeout) or 103 (read
    // failure, including a port that hung up).
    int Receive(uint8_t* buffer, int capacity, double timeoutSeconds) override;
    // Frames and writes the packet: its length, or -1 with device error 104.
    int Send(const uint8_t* data, int length) override;

    bool IsPortOpen() const { return m_portOpen; }
    const std::string& PortName() const { return m_port; }
    int BaudRate() const { return m_baud; }
    framing::Decoder::State FramingState() const { return m_decoder.GetState(); }

    // Packets are far smaller; anything beyond this is a caller's mistake.
    static constexpr int kMaxSendLength = 65536;

private:
    // Runs one received byte through the framing; true when a packet is complete.
    bool FeedByte(uint8_t byte);
    int DeliverPacket(uint8_t* buffer, size_t capacity);
    int FailTimeout(uint32_t startMs, int timeoutMs);
    int FailRead(int code);
    int FailConfigure(int code, const std::string& context);
    // A new or closed port starts a new byte stream.
    void ResetStream();

    bool m_portOpen = false;
    std::string m_port = "InvalidPort";
    std::string m_baudText = "InvalidBaud";
    int m_baud = 0;
    CSerial m_serial;
    framing::Decoder m_decoder;
    // Bytes read from the port and not yet framed: [m_rxPos, m_rxLen).
    std::array<uint8_t, 4096> m_rx{};
    size_t m_rxPos = 0;
    size_t m_rxLen = 0;
    std::vector<uint8_t> m_frame;
};
