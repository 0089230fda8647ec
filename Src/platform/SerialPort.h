// A serial port in the shape the board's virtual COM port needs: raw 8-bit
// bytes, no line discipline, no flow control unless asked for, reads that
// return at once, and a way to wait for input without spinning a processor.
//
// Every operation returns 0 or an OS error code (see SystemError.h) and keeps
// it as LastError(). A port is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemError.h"

namespace platform {

enum class Parity : int { None = 0, Odd = 1, Even = 2 };
enum class FlowControl : int { Off = 0, Hardware = 1, Software = 2 };
enum class ReadMode : int { NonBlocking = 0, Blocking = 1 };

class SerialPort {
public:
    // Writes give up after this long without progress.
    static constexpr int kDefaultWriteTimeoutMs = 10000;

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a tty or pty (symlinks are followed) for exclusive use and puts it
    // in raw mode, flow control off, non-blocking reads, DTR and RTS dropped.
    // EALREADY if this object has a port open, EBUSY if someone else has it.
    int Open(const char* path);
    // Closes the port; 0 also when nothing was open.
    int Close();
    bool IsOpen() const { return fd_ != -1; }

    // Line settings: a common baud rate (others give EINVAL), 5 to 8 data
    // bits, parity, 1 or 2 stop bits. The flow-control mode is kept.
    int Configure(uint32_t baud, int dataBits, Parity parity, int stopBits);
    // Off: no flow control, DTR and RTS dropped. Hardware: RTS/CTS, DTR and
    // RTS raised. Software: XON/XOFF both ways, DTR and RTS dropped.
    int SetFlowControl(FlowControl mode);
    // NonBlocking: Read returns at once with what is there, possibly nothing.
    // Blocking: Read waits until at least one byte is there.
    int SetReadMode(ReadMode mode);
    // The bound on a Write that makes no progress (ETIMEDOUT after it).
    void SetWriteTimeout(int ms) { writeTimeoutMs_ = ms; }

    // One read of at most len bytes; count (if given) gets the bytes read. No
    // data is not an error. A peer that hung up gives EIO.
    int Read(void* buf, size_t len, size_t* count);
    // Writes the whole buffer, waiting for room as needed; count (if given)
    // gets the bytes written, which is len unless an error is returned.
    int Write(const void* buf, size_t len, size_t* count);
    // Waits up to timeoutMs (negative: no limit) for input: 1 readable (also
    // when the peer hung up, so the next Read reports it), 0 timeout, -1 error.
    int WaitReadable(int timeoutMs);

    int LastError() const { return lastError_; }

private:
    int Fail(int code) { return lastError_ = code; }
    int ApplyModemLines(bool raise);

    intptr_t fd_ = -1; // the descriptor, or on Windows the handle
    int lastError_ = 0;
    ReadMode readMode_ = ReadMode::NonBlocking;
    FlowControl flow_ = FlowControl::Off;
    int writeTimeoutMs_ = kDefaultWriteTimeoutMs;
    // A byte that a wait took from a driver whose only wake-up is a read
    // (Windows); the next Read hands it out first. -1 when none.
    int heldByte_ = -1;
};

} // namespace platform
