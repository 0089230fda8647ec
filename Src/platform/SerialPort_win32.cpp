// The serial port on Windows: a COM device opened for overlapped I/O. A read
// takes what the driver has queued and returns at once. The wait for input
// is an overlapped read of one byte with timeouts that end it as soon as a
// byte arrives or the limit runs out, so nothing spins; the byte is held for
// the next Read. (WaitCommEvent would do on Windows, but Wine's ends at
// random on a pseudo-terminal.) Writes are bounded by the write timeout.
#include "SerialPort.h"
#include "Clock.h"
#include "Win32Error_win32.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <windows.h>

namespace platform {

namespace {

HANDLE H(intptr_t fd) { return reinterpret_cast<HANDLE>(fd); }

// The rates a COM driver takes; anything else is refused rather than rounded.
constexpr uint32_t kBaudRates[] = {110,    300,    600,    1200,   2400,   4800,   9600,
                                   14400,  19200,  38400,  57600,  115200, 128000, 230400,
                                   256000, 460800, 921600};

bool ValidBaud(uint32_t rate) {
    for (uint32_t r : kBaudRates) {
        if (r == rate)
            return true;
    }
    return false;
}

// One overlapped operation with its own event, closed when it goes.
struct Overlapped {
    OVERLAPPED ov{};
    Overlapped() { ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() {
        if (ov.hEvent != nullptr)
            CloseHandle(ov.hEvent);
    }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;
};

// Waits up to timeoutMs for a started operation; on time-out the operation is
// cancelled and reaped, so the OVERLAPPED may go. 0 done (count in *done),
// ETIMEDOUT, or an error code.
int Finish(HANDLE port, Overlapped& op, DWORD timeoutMs, DWORD* done) {
    DWORD w = WaitForSingleObject(op.ov.hEvent, timeoutMs);
    if (w == WAIT_TIMEOUT) {
        CancelIo(port);
        GetOverlappedResult(port, &op.ov, done, TRUE);
        return ETIMEDOUT;
    }
    if (w != WAIT_OBJECT_0)
        return LastWin32Code();
    if (!GetOverlappedResult(port, &op.ov, done, FALSE))
        return LastWin32Code();
    return 0;
}

// The longest single wait; a longer or endless one is made of several.
constexpr DWORD kLongestWaitMs = 60000;
// A read of bytes already queued ends at once; this only bounds a driver
// that holds on to it.
constexpr DWORD kQueuedReadMs = 1000;

// The bytes waiting in the driver's input queue; 0 or an error code (a
// device that went away fails here, and the read reports it).
int QueuedBytes(HANDLE port, DWORD* queued) {
    COMSTAT stat{};
    DWORD errors = 0;
    if (!ClearCommError(port, &errors, &stat))
        return LastWin32Code();
    *queued = stat.cbInQue;
    return 0;
}

// Reads return at once with what is there, or with waitMs > 0 as soon as one
// byte arrives but after waitMs at most; writes give up after writeMs.
int ApplyTimeouts(HANDLE port, int writeMs, DWORD waitMs = 0) {
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = waitMs > 0 ? MAXDWORD : 0;
    t.ReadTotalTimeoutConstant = waitMs;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = writeMs > 0 ? DWORD(writeMs) : 0;
    return SetCommTimeouts(port, &t) ? 0 : LastWin32Code();
}

void ApplyFlowBits(DCB* dcb, FlowControl mode) {
    const bool hardware = mode == FlowControl::Hardware;
    const bool software = mode == FlowControl::Software;
    dcb->fOutxCtsFlow = hardware;
    dcb->fOutxDsrFlow = FALSE;
    dcb->fDsrSensitivity = FALSE;
    dcb->fDtrControl = hardware ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb->fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    dcb->fOutX = software;
    dcb->fInX = software;
    dcb->fTXContinueOnXoff = TRUE;
}

// The state every port starts from: binary, no error abort, 8N1, no flow.
void MakeRaw(DCB* dcb) {
    dcb->fBinary = TRUE;
    dcb->fParity = FALSE;
    dcb->fErrorChar = FALSE;
    dcb->fNull = FALSE;
    dcb->fAbortOnError = FALSE;
    dcb->ByteSize = 8;
    dcb->Parity = NOPARITY;
    dcb->StopBits = ONESTOPBIT;
}

int ClearModemLines(HANDLE port) {
    if (!EscapeCommFunction(port, CLRDTR) || !EscapeCommFunction(port, CLRRTS)) {
        // A port without modem lines is no failure of the port.
        DWORD err = GetLastError();
        return err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION ? 0
                                                                            : CodeFromWin32(err);
    }
    return 0;
}

} // namespace

SerialPort::~SerialPort() {
    Close();
}

int SerialPort::Open(const char* path) {
    if (fd_ != -1)
        return Fail(EALREADY);
    if (path == nullptr)
        return Fail(EINVAL);
    // No sharing: Windows gives a COM port to one opener at a time.
    HANDLE port = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return Fail(LastWin32Code());
    auto reject = [port](int code) {
        CloseHandle(port);
        return code;
    };
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return Fail(reject(ENOTTY));
    MakeRaw(&dcb);
    ApplyFlowBits(&dcb, FlowControl::Off);
    if (!SetCommState(port, &dcb))
        return Fail(reject(LastWin32Code()));
    if (int rc = ApplyTimeouts(port, writeTimeoutMs_); rc != 0)
        return Fail(reject(rc));
    if (int rc = ClearModemLines(port); rc != 0)
        return Fail(reject(rc));
    // Bytes left from an earlier user of the port are not ours.
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    fd_ = reinterpret_cast<intptr_t>(port);
    heldByte_ = -1;
    readMode_ = ReadMode::NonBlocking;
    flow_ = FlowControl::Off;
    return Fail(0);
}

int SerialPort::Close() {
    if (fd_ == -1)
        return Fail(0);
    BOOL ok = CloseHandle(H(fd_));
    fd_ = -1;
    heldByte_ = -1;
    return Fail(ok ? 0 : LastWin32Code());
}

int SerialPort::Configure(uint32_t baud, int dataBits, Parity parity, int stopBits) {
    if (fd_ == -1)
        return Fail(EBADF);
    if (!ValidBaud(baud) || dataBits < 5 || dataBits > 8)
        return Fail(EINVAL);
    if (parity != Parity::None && parity != Parity::Odd && parity != Parity::Even)
        return Fail(EINVAL);
    if (stopBits != 1 && stopBits != 2)
        return Fail(EINVAL);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(H(fd_), &dcb))
        return Fail(LastWin32Code());
    MakeRaw(&dcb);
    dcb.BaudRate = baud;
    dcb.ByteSize = BYTE(dataBits);
    dcb.Parity = parity == Parity::Odd ? ODDPARITY : parity == Parity::Even ? EVENPARITY : NOPARITY;
    dcb.fParity = parity != Parity::None;
    dcb.StopBits = stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    ApplyFlowBits(&dcb, flow_);
    if (!SetCommState(H(fd_), &dcb))
        return Fail(LastWin32Code());
    return Fail(flow_ == FlowControl::Hardware ? 0 : ClearModemLines(H(fd_)));
}

int SerialPort::SetFlowControl(FlowControl mode) {
    if (fd_ == -1)
        return Fail(EBADF);
    if (mode != FlowControl::Off && mode != FlowControl::Hardware &&
        mode != FlowControl::Software)
        return Fail(EINVAL);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(H(fd_), &dcb))
        return Fail(LastWin32Code());
    ApplyFlowBits(&dcb, mode);
    if (!SetCommState(H(fd_), &dcb))
        return Fail(LastWin32Code());
    flow_ = mode;
    return Fail(ApplyModemLines(mode == FlowControl::Hardware));
}

int SerialPort::SetReadMode(ReadMode mode) {
    if (fd_ == -1)
        return Fail(EBADF);
    if (mode != ReadMode::NonBlocking && mode != ReadMode::Blocking)
        return Fail(EINVAL);
    readMode_ = mode;
    return Fail(0);
}

int SerialPort::ApplyModemLines(bool raise) {
    if (!raise)
        return ClearModemLines(H(fd_));
    if (!EscapeCommFunction(H(fd_), SETDTR) || !EscapeCommFunction(H(fd_), SETRTS))
        return LastWin32Code();
    return 0;
}

int SerialPort::Read(void* buf, size_t len, size_t* count) {
    if (count != nullptr)
        *count = 0;
    if (fd_ == -1)
        return Fail(EBADF);
    if (len == 0)
        return Fail(0);
    if (heldByte_ >= 0) {
        auto* bytes = static_cast<unsigned char*>(buf);
        bytes[0] = static_cast<unsigned char>(heldByte_);
        heldByte_ = -1;
        size_t more = 0;
        const ReadMode mode = readMode_;
        readMode_ = ReadMode::NonBlocking; // the held byte is enough to return
        const int rc = len > 1 ? Read(bytes + 1, len - 1, &more) : 0;
        readMode_ = mode;
        if (count != nullptr)
            *count = 1 + more;
        return Fail(rc);
    }
    for (;;) {
        // Only what is queued is asked for, so the read ends at once whether
        // or not the driver honours the "return at once" read timeouts for
        // overlapped reads (Wine does not).
        DWORD queued = 0;
        if (int rc = QueuedBytes(H(fd_), &queued); rc != 0)
            return Fail(rc);
        if (queued > 0) {
            const DWORD want = DWORD(std::min<size_t>(len, queued));
            Overlapped op;
            if (op.ov.hEvent == nullptr)
                return Fail(LastWin32Code());
            DWORD got = 0;
            int rc = 0;
            if (!ReadFile(H(fd_), buf, want, &got, &op.ov)) {
                if (GetLastError() != ERROR_IO_PENDING)
                    return Fail(LastWin32Code());
                rc = Finish(H(fd_), op, kQueuedReadMs, &got);
            }
            if (rc != 0 && rc != ETIMEDOUT)
                return Fail(rc);
            if (got > 0) {
                if (count != nullptr)
                    *count = got;
                return Fail(0);
            }
        }
        if (readMode_ == ReadMode::NonBlocking)
            return Fail(0);
        if (WaitReadable(-1) < 0)
            return lastError_;
    }
}

int SerialPort::Write(const void* buf, size_t len, size_t* count) {
    if (count != nullptr)
        *count = 0;
    if (fd_ == -1)
        return Fail(EBADF);
    if (int rc = ApplyTimeouts(H(fd_), writeTimeoutMs_); rc != 0)
        return Fail(rc);
    const auto* bytes = static_cast<const unsigned char*>(buf);
    size_t done = 0;
    int rc = 0;
    while (done < len) {
        Overlapped op;
        if (op.ov.hEvent == nullptr) {
            rc = LastWin32Code();
            break;
        }
        const size_t left = len - done;
        const DWORD chunk = left > size_t(INT_MAX) ? DWORD(INT_MAX) : DWORD(left);
        DWORD n = 0;
        if (!WriteFile(H(fd_), bytes + done, chunk, &n, &op.ov)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                rc = LastWin32Code();
                break;
            }
            // The driver ends the write at the write timeout; the wait has a
            // margin over it in case a driver ignores that.
            const DWORD limit = writeTimeoutMs_ > 0 ? DWORD(writeTimeoutMs_) + 1000 : INFINITE;
            rc = Finish(H(fd_), op, limit, &n);
        }
        done += n;
        if (rc != 0)
            break;
        if (n == 0) {
            // The driver's write timeout ran out with nothing taken.
            rc = ETIMEDOUT;
            break;
        }
    }
    if (count != nullptr)
        *count = done;
    return Fail(rc);
}

int SerialPort::WaitReadable(int timeoutMs) {
    if (fd_ == -1) {
        Fail(EBADF);
        return -1;
    }
    if (heldByte_ >= 0) {
        Fail(0);
        return 1;
    }
    HANDLE port = H(fd_);
    DWORD queued = 0;
    if (QueuedBytes(port, &queued) != 0 || queued > 0) {
        // Queued bytes, or a device that went away: the read tells which.
        Fail(0);
        return 1;
    }
    if (timeoutMs == 0) {
        Fail(0);
        return 0;
    }
    const int64_t deadlineNs = MonotonicNs() + int64_t(timeoutMs) * 1000000;
    for (;;) {
        DWORD sliceMs = kLongestWaitMs;
        if (timeoutMs > 0) {
            const int64_t leftNs = deadlineNs - MonotonicNs();
            if (leftNs <= 0) {
                Fail(0);
                return 0;
            }
            sliceMs = DWORD(std::min<int64_t>((leftNs + 999999) / 1000000, kLongestWaitMs));
        }
        if (int rc = ApplyTimeouts(port, writeTimeoutMs_, sliceMs); rc != 0) {
            Fail(rc);
            return -1;
        }
        Overlapped op;
        if (op.ov.hEvent == nullptr) {
            Fail(LastWin32Code());
            return -1;
        }
        unsigned char byte = 0;
        DWORD got = 0;
        int rc = 0;
        if (!ReadFile(port, &byte, 1, &got, &op.ov)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                rc = LastWin32Code();
            } else {
                // The driver ends the read at the slice; one that does not
                // (Wine) has it cancelled then.
                rc = Finish(port, op, sliceMs, &got);
            }
        }
        ApplyTimeouts(port, writeTimeoutMs_);
        if (got == 1) {
            heldByte_ = byte;
            Fail(0);
            return 1;
        }
        if (rc != 0 && rc != ETIMEDOUT) {
            // A line or device failure: the next read reports it.
            Fail(0);
            return 1;
        }
    }
}

} // namespace platform
