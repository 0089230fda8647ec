// The byte-level link to a board: an abstract transport that opens an address,
// sends a packet and receives one, and records why the last operation failed
// (an OS error and a device error, each a code and its text). Used by one
// thread at a time; the device object serialises every call.
#pragma once

#include <cstdint>
#include <string>

class vexCommsDevice {
public:
    virtual ~vexCommsDevice();
    vexCommsDevice(const vexCommsDevice&) = delete;
    vexCommsDevice& operator=(const vexCommsDevice&) = delete;

    // The two parts of the address joined by ":".
    virtual std::string GetAddress() const = 0;
    // 0, or a device status code (also kept as the device error).
    virtual int OpenComms(const std::string& address) = 0;
    virtual void Disconnect();
    // A packet into buffer (at most capacity bytes): its length, 0 for an
    // empty packet or a closed link, -1 on failure or timeout.
    virtual int Receive(uint8_t* buffer, int capacity, double timeoutSeconds) = 0;
    // The bytes accepted (the packet's length), or -1.
    virtual int Send(const uint8_t* data, int length) = 0;

    const std::string& Name() const { return m_name; }
    bool IsInitialised() const { return m_initialised; }
    int OSErrorCode() const { return m_osError; }
    const std::string& OSErrorText() const { return m_osErrorText; }
    int DeviceErrorCode() const { return m_deviceError; }
    const std::string& DeviceErrorText() const { return m_deviceErrorText; }
    uint32_t LargestFrameSent() const { return m_largestFrame; }

    // Records an OS error and logs it with the context.
    void SetOSError(int code, const std::string& context);
    // Records a device error and logs it with the context.
    void SetDeviceError(int code, const std::string& context);

protected:
    explicit vexCommsDevice(std::string name);

    void ClearErrors();
    // Record without a log line, for failures the OS error line already told.
    void StoreOSError(int code);
    void StoreDeviceError(int code);
    // Remembers the largest frame and logs each new maximum.
    void TrackLargestFrame(uint32_t frameLength, const uint8_t* packet, int length);

    bool m_initialised = false;

private:
    const std::string m_name;
    int m_osError = 0;
    std::string m_osErrorText;
    int m_deviceError = 0;
    std::string m_deviceErrorText;
    uint32_t m_largestFrame = 0;
};

// The command code of a packet (its first four bytes, fewer if the packet is
// shorter) as text for log lines; always terminated.
struct PacketCode {
    PacketCode(const uint8_t* packet, int length);
    char text[5] = {};
};

// The transports share how an address splits and how a timeout is read.
namespace transport {

// Splits at the first ':'; false when there is none.
bool SplitAddress(const std::string& address, std::string& first, std::string& second);
// The decimal number at the start of text (sign and leading blanks allowed),
// clamped to int; 0 when there is none.
int LeadingInt(const std::string& text);
// A receive timeout in milliseconds: seconds * 1000 truncated; 0 or less
// (or not a number) means 2 seconds.
int TimeoutMs(double seconds);

} // namespace transport
