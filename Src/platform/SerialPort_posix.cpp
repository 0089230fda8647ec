// The serial port on a POSIX system: a tty or pty in raw termios mode. The fd
// stays O_NONBLOCK whatever the read mode, so a write can never hang beyond
// its bound and a blocking read is a poll() followed by a read().
#include "SerialPort.h"
#include "PollFor_posix.h"

#include "Clock.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

struct BaudEntry {
    uint32_t rate;
    speed_t speed;
};

// The rates we map; anything else is refused rather than rounded.
constexpr BaudEntry kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B4000000 // Linux names the fast rates up to 4 Mbit/s
    {500000, B500000},   {576000, B576000},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
#endif
};

bool SpeedFor(uint32_t rate, speed_t* speed) {
    for (const BaudEntry& e : kBaudRates) {
        if (e.rate == rate) {
            *speed = e.speed;
            return true;
        }
    }
    return false;
}

bool CharSizeFor(int dataBits, tcflag_t* size) {
    switch (dataBits) {
    case 5:
        *size = CS5;
        return true;
    case 6:
        *size = CS6;
        return true;
    case 7:
        *size = CS7;
        return true;
    case 8:
        *size = CS8;
        return true;
    default:
        return false;
    }
}

bool ValidFlow(FlowControl mode) {
    return mode == FlowControl::Off || mode == FlowControl::Hardware ||
           mode == FlowControl::Software;
}

// Sets the flow-control bits of a termios for the mode.
void ApplyFlowBits(termios* tio, FlowControl mode) {
    tio->c_cflag &= ~tcflag_t(CRTSCTS);
    tio->c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    if (mode == FlowControl::Hardware)
        tio->c_cflag |= CRTSCTS;
    else if (mode == FlowControl::Software)
        tio->c_iflag |= IXON | IXOFF;
}

// Raw mode as the board needs it: no echo, no translation, no signals, reads
// that are satisfied by one byte (with O_NONBLOCK, "nothing yet" is EAGAIN,
// which keeps it apart from a hang-up).
void MakeRaw(termios* tio) {
    cfmakeraw(tio);
    tio->c_cflag |= CLOCAL | CREAD;
    tio->c_cc[VMIN] = 1;
    tio->c_cc[VTIME] = 0;
}

int SetAttributes(int fd, const termios& tio) {
    while (tcsetattr(fd, TCSANOW, &tio) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

SerialPort::~SerialPort() {
    Close();
}

int SerialPort::Open(const char* path) {
    if (fd_ >= 0)
        return Fail(EALREADY);
    if (path == nullptr)
        return Fail(EINVAL);
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail(errno);

    auto reject = [fd](int code) {
        ::close(fd);
        return code;
    };
    if (!isatty(fd))
        return Fail(reject(ENOTTY));
    // TIOCEXCL keeps other openers out, but not a process with CAP_SYS_ADMIN
    // (a bench run as root); the advisory lock covers every opener that
    // plays by the same rules, root included.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return Fail(reject(errno == EWOULDBLOCK ? EBUSY : errno));
    if (ioctl(fd, TIOCEXCL) != 0)
        return Fail(reject(errno));

    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return Fail(reject(errno));
    MakeRaw(&tio);
    ApplyFlowBits(&tio, FlowControl::Off);
    if (int rc = SetAttributes(fd, tio); rc != 0)
        return Fail(reject(rc));

    fd_ = fd;
    readMode_ = ReadMode::NonBlocking;
    flow_ = FlowControl::Off;
    if (int rc = ApplyModemLines(false); rc != 0) {
        fd_ = -1;
        return Fail(reject(rc));
    }
    return Fail(0);
}

int SerialPort::Close() {
    if (fd_ < 0)
        return Fail(0);
    // The exclusive flag can outlive our descriptor on some kernels; give the
    // port back explicitly.
    ioctl(fd_, TIOCNXCL);
    int rc = ::close(fd_);
    fd_ = -1;
    // Linux releases the descriptor even when close() reports EINTR.
    return Fail(rc != 0 && errno != EINTR ? errno : 0);
}

int SerialPort::Configure(uint32_t baud, int dataBits, Parity parity, int stopBits) {
    if (fd_ < 0)
        return Fail(EBADF);
    speed_t speed;
    tcflag_t size;
    if (!SpeedFor(baud, &speed) || !CharSizeFor(dataBits, &size))
        return Fail(EINVAL);
    if (parity != Parity::None && parity != Parity::Odd && parity != Parity::Even)
        return Fail(EINVAL);
    if (stopBits != 1 && stopBits != 2)
        return Fail(EINVAL);

    termios tio{};
    if (tcgetattr(fd_, &tio) != 0)
        return Fail(errno);
    MakeRaw(&tio);
    tio.c_cflag = (tio.c_cflag & ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB)) | size;
    if (parity != Parity::None) {
        tio.c_cflag |= PARENB;
        if (parity == Parity::Odd)
            tio.c_cflag |= PARODD;
        // Check parity on input exactly when there is one.
        tio.c_iflag |= INPCK;
    }
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    ApplyFlowBits(&tio, flow_);
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
        return Fail(EINVAL);
    if (int rc = SetAttributes(fd_, tio); rc != 0)
        return Fail(rc);

    // tcsetattr succeeds when any part was applied; a driver may drop the
    // rest silently, so read back what took effect.
    termios now{};
    if (tcgetattr(fd_, &now) != 0)
        return Fail(errno);
    if ((now.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB)) !=
            (tio.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB)) ||
        cfgetospeed(&now) != speed)
        return Fail(EINVAL);
    return Fail(ApplyModemLines(flow_ == FlowControl::Hardware));
}

int SerialPort::SetFlowControl(FlowControl mode) {
    if (fd_ < 0)
        return Fail(EBADF);
    if (!ValidFlow(mode))
        return Fail(EINVAL);
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0)
        return Fail(errno);
    ApplyFlowBits(&tio, mode);
    if (int rc = SetAttributes(fd_, tio); rc != 0)
        return Fail(rc);
    flow_ = mode;
    return Fail(ApplyModemLines(mode == FlowControl::Hardware));
}

int SerialPort::SetReadMode(ReadMode mode) {
    if (fd_ < 0)
        return Fail(EBADF);
    if (mode != ReadMode::NonBlocking && mode != ReadMode::Blocking)
        return Fail(EINVAL);
    readMode_ = mode;
    return Fail(0);
}

int SerialPort::ApplyModemLines(bool raise) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd_, raise ? TIOCMBIS : TIOCMBIC, &lines) == 0)
        return 0;
    // A pty has no modem lines; that is not a failure of the port.
    return errno == ENOTTY || errno == EINVAL ? 0 : errno;
}

int SerialPort::Read(void* buf, size_t len, size_t* count) {
    if (count != nullptr)
        *count = 0;
    if (fd_ < 0)
        return Fail(EBADF);
    if (len == 0)
        return Fail(0);
    for (;;) {
        ssize_t n = ::read(fd_, buf, len);
        if (n > 0) {
            if (count != nullptr)
                *count = size_t(n);
            return Fail(0);
        }
        // With VMIN 1 a read of 0 is end of file: the other end hung up.
        if (n == 0)
            return Fail(EIO);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        if (readMode_ == ReadMode::NonBlocking)
            return Fail(0);
        if (WaitReadable(-1) < 0)
            return lastError_;
    }
}

int SerialPort::Write(const void* buf, size_t len, size_t* count) {
    if (count != nullptr)
        *count = 0;
    if (fd_ < 0)
        return Fail(EBADF);
    const auto* bytes = static_cast<const unsigned char*>(buf);
    size_t done = 0;
    int64_t lastProgressNs = MonotonicNs();
    int rc = 0;
    while (done < len) {
        ssize_t n = ::write(fd_, bytes + done, len - done);
        if (n > 0) {
            done += size_t(n);
            lastProgressNs = MonotonicNs();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            rc = errno;
            break;
        }
        // The output queue is full: wait for room, but not for ever.
        int64_t leftMs = writeTimeoutMs_ - (MonotonicNs() - lastProgressNs) / 1000000;
        if (leftMs <= 0) {
            rc = ETIMEDOUT;
            break;
        }
        pollfd pfd{int(fd_), POLLOUT, 0};
        if (::poll(&pfd, 1, int(leftMs)) < 0 && errno != EINTR) {
            rc = errno;
            break;
        }
    }
    if (count != nullptr)
        *count = done;
    return Fail(rc);
}

int SerialPort::WaitReadable(int timeoutMs) {
    if (fd_ < 0) {
        Fail(EBADF);
        return -1;
    }
    short revents = 0;
    int n = PollFor(fd_, POLLIN, timeoutMs, &revents);
    if (n < 0) {
        Fail(-n);
        return -1;
    }
    Fail(0);
    if (n == 0)
        return 0;
    if ((revents & POLLNVAL) != 0) {
        Fail(EBADF);
        return -1;
    }
    // Hang-up and line errors count as readable: the read reports them.
    return 1;
}

} // namespace platform
