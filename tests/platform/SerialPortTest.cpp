// The serial port on real pseudo-terminals: the test holds the master side
// (the board's end), the port under test opens the slave like a COM port.
#include "SerialPort.h"

#include "PtySupport.h"

#include <termios.h>

using namespace platform;
using namespace testsupport;

namespace {

// Bytes a cooked or flow-controlled line would eat or change: NUL, DLE,
// XON, XOFF, CR, LF, 0xFF, ETX, EOT, BS, ^R, ^U, ^V, ^W, ^Z, ^\, DEL.
const Bytes kAwkwardBytes = {0x00, 0x10, 0x11, 0x13, 0x0D, 0x0A, 0xFF, 0x03, 0x04, 0x08,
                             0x12, 0x15, 0x16, 0x17, 0x1A, 0x1C, 0x7F, 0x0D, 0x0D, 0x0A};

class SerialPortTest : public ::testing::Test {
protected:
    // Every test in this fixture starts from the same line: 115200 baud, 8 data bits, no parity,
    // one stop bit, no flow control and non-blocking reads. A fatal ASSERT here ends SetUp, and
    // the test body is then skipped.
    void SetUp() override {
        ASSERT_TRUE(pty_.Ok());
        ASSERT_EQ(0, port_.Open(pty_.SlavePath().c_str()));
        ASSERT_EQ(0, port_.Configure(115200, 8, Parity::None, 1));
        ASSERT_EQ(0, port_.SetFlowControl(FlowControl::Off));
        ASSERT_EQ(0, port_.SetReadMode(ReadMode::NonBlocking));
    }

    // Reads on the port until n bytes came or timeoutMs passed.
    Bytes ReadFromPort(size_t n, int timeoutMs) {
        Bytes got;
        // The deadline is fixed once, so each wait gets only the time left. With timeoutMs 2000
        // and 1500 ms already gone, WaitReadable is given 500.
        const int64_t end = NowMs() + timeoutMs;
        while (got.size() < n && NowMs() < end) {
            // A timeout or an error ends the loop and returns what came so far. A short read then
            // fails the caller's equality check instead of hanging.
            if (port_.WaitReadable(int(end - NowMs())) != 1)
                break;
            uint8_t buf[512];
            size_t count = 0;
            // The request is capped by both the stack buffer and what is still missing, so the
            // result never exceeds n. For n = 600, the first request is 512 and the second 88.
            if (port_.Read(buf, std::min(sizeof buf, n - got.size()), &count) != 0)
                break;
            got.insert(got.end(), buf, buf + count);
        }
        return got;
    }

    // The line settings as the pty pair has them (the master reports the
    // slave's termios).
    termios LineSettings() {
        // Zero-initialised so the struct is defined even when tcgetattr fails; that failure is
        // recorded by the EXPECT and not hidden.
        termios tio{};
        EXPECT_EQ(0, tcgetattr(pty_.Master(), &tio));
        return tio;
    }

    // Declared before port_, so the pty pair is built first (its slave path exists when SetUp
    // opens it) and is destroyed after port_.
    PtyPair pty_;
    SerialPort port_;
};

// a is taken by value, so the function appends to its own copy and returns it.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(SerialPortTest, BytesFromTheBoardArriveUnchanged) {
    // All 256 values followed by the awkward bytes. A line left in cooked mode or with input
    // translation would drop, map or act on some of them, and the exact comparison catches it.
    const Bytes sent = Concat(AllByteValues(), kAwkwardBytes);
    ASSERT_TRUE(pty_.Write(sent));
    EXPECT_EQ(sent, ReadFromPort(sent.size(), 2000));
    // Nothing was echoed back to the board.
    EXPECT_TRUE(pty_.Read(1, 100).empty());
}

TEST_F(SerialPortTest, BytesToTheBoardLeaveUnchanged) {
    // The reverse direction: output processing such as newline mapping would change what the
    // master reads.
    const Bytes sent = Concat(kAwkwardBytes, AllByteValues());
    size_t count = 0;
    ASSERT_EQ(0, port_.Write(sent.data(), sent.size(), &count));
    EXPECT_EQ(sent.size(), count);
    EXPECT_EQ(sent, pty_.Read(sent.size(), 2000));
    // An empty one-byte read after 100 ms shows the port sent nothing beyond the payload.
    EXPECT_TRUE(pty_.Read(1, 100).empty());
}

TEST_F(SerialPortTest, NonBlockingReadReturnsAtOnceWithNothing) {
    uint8_t buf[64];
    // count starts at 99 so the test sees Read actually write 0 when the line is empty, not leave
    // the value alone.
    size_t count = 99;
    const int64_t start = NowMs();
    EXPECT_EQ(0, port_.Read(buf, sizeof buf, &count));
    EXPECT_LT(NowMs() - start, 1000); // rather than waiting for data that never comes
    EXPECT_EQ(0u, count);
    EXPECT_EQ(0, port_.LastError());
}

TEST_F(SerialPortTest, ReadIsBoundedByTheBuffer) {
    ASSERT_TRUE(pty_.Write(Bytes(100, 0x5A)));
    ASSERT_EQ(1, port_.WaitReadable(2000));
    // WaitReadable returns once the first byte is there. The pause lets more of the 100 bytes
    // reach the slave, so the 3-byte read finds more than it may take.
    SleepMs(20);
    uint8_t buf[8] = {};
    size_t count = 0;
    ASSERT_EQ(0, port_.Read(buf, 3, &count));
    EXPECT_EQ(3u, count);
    // buf was zeroed and only 0x5A was sent, so a zero at index 3 shows Read wrote nothing past
    // the three bytes it was allowed.
    EXPECT_EQ(0, buf[3]);
}

TEST_F(SerialPortTest, WaitReadableTimesOutWhenNothingComes) {
    const int64_t start = NowMs();
    EXPECT_EQ(0, port_.WaitReadable(60));
    // The 50 ms floor under a 60 ms timeout leaves room for timer slack but still catches a wait
    // that returns at once.
    EXPECT_GE(NowMs() - start, 50);
}

TEST_F(SerialPortTest, BoardHangingUpIsAReadError) {
    // Closing the master stands for the board going away. The test expects a waiting reader to
    // wake, the read to fail with a nonzero code that LastError repeats, and writes to be refused.
    pty_.CloseMaster();
    EXPECT_EQ(1, port_.WaitReadable(1000)) << "a hang-up must wake a waiting reader";
    uint8_t buf[16];
    size_t count = 99;
    const int rc = port_.Read(buf, sizeof buf, &count);
    EXPECT_NE(0, rc);
    EXPECT_EQ(rc, port_.LastError());
    EXPECT_EQ(0u, count);
    const uint8_t byte = 0x41;
    EXPECT_NE(0, port_.Write(&byte, 1, &count));
}

TEST_F(SerialPortTest, WriteGivesUpWhenTheBoardDoesNotRead) {
    port_.SetWriteTimeout(200);
    // 4 << 20 is 4 MiB, and nobody reads the master, so the write has to stall until the 200 ms
    // write timeout.
    const Bytes big(4 << 20, 0x55);
    size_t count = 0;
    const int64_t start = NowMs();
    EXPECT_EQ(ETIMEDOUT, port_.Write(big.data(), big.size(), &count));
    const int64_t elapsed = NowMs() - start;
    // The 150 to 5000 ms window rejects both an immediate return and a wait that ignores the
    // timeout.
    EXPECT_GE(elapsed, 150);
    EXPECT_LT(elapsed, 5000);
    // Part of the data may fit in the pty buffer before the stall, so count only has to fall short
    // of the full size.
    EXPECT_LT(count, big.size());
}

TEST_F(SerialPortTest, ConfigureSetsTheLine) {
    struct Case {
        uint32_t baud;
        int stopBits;
        speed_t speed;
    };
    // One and two stop bits are mixed across rates from 300 to 4000000, so both ends of the speed
    // range are read back from the pty.
    const Case cases[] = {
        {115200, 1, B115200}, {9600, 2, B9600},       {57600, 1, B57600},
        {921600, 2, B921600}, {4000000, 1, B4000000}, {300, 1, B300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        ASSERT_EQ(0, port_.Configure(c.baud, 8, Parity::None, c.stopBits));
        const termios tio = LineSettings();
        EXPECT_EQ(c.speed, cfgetospeed(&tio));
        EXPECT_EQ(c.speed, cfgetispeed(&tio));
        // The mask isolates size, parity and stop bits. For 9600 with two stop bits the expected
        // value is CS8 | CSTOPB, with both parity bits clear.
        EXPECT_EQ(tcflag_t(CS8 | (c.stopBits == 2 ? CSTOPB : 0)),
                  tio.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB));
        // CLOCAL (ignore modem control lines) and CREAD (receiver on) must both be set whatever
        // the rate.
        EXPECT_EQ(tcflag_t(CLOCAL | CREAD), tio.c_cflag & (CLOCAL | CREAD));
        EXPECT_EQ(0u, tio.c_cflag & CRTSCTS);
        // No software flow control, no CR/LF translation, no stripping of the eighth bit and no
        // parity checking on input.
        EXPECT_EQ(0u,
                  tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK));
        EXPECT_EQ(0u, tio.c_oflag & OPOST);
        // With echo, canonical line editing, signal keys and extended input processing all off,
        // the line is raw.
        EXPECT_EQ(0u, tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    }
}

TEST_F(SerialPortTest, ConfigureReportsSettingsTheDeviceIgnores) {
    // A pty always carries 8 bits without parity; asking for anything else
    // must not look like success.
    struct Case {
        int dataBits;
        Parity parity;
    };
    const Case cases[] = {{7, Parity::Even}, {8, Parity::Odd}, {5, Parity::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBits);
        // 7 data bits with even parity, 8 with odd and 5 without parity are each expected to be
        // refused with EINVAL.
        EXPECT_EQ(EINVAL, port_.Configure(9600, c.dataBits, c.parity, 1));
    }
    // After the refusals, a supported setting must still succeed, so a refused Configure leaves
    // the port usable.
    EXPECT_EQ(0, port_.Configure(115200, 8, Parity::None, 1));
}

TEST_F(SerialPortTest, ConfigureRefusesWhatThePortCannotDo) {
    struct Case {
        uint32_t baud;
        int dataBits;
        int parity;
        int stopBits;
    };
    // The cases are an unlisted rate (12345), a zero rate, 4 and 9 data bits, parity ints 3 and -1
    // cast into Parity, and 0 or 3 stop bits.
    const Case cases[] = {
        {12345, 8, 0, 1},  {0, 8, 0, 1},       {115200, 4, 0, 1}, {115200, 9, 0, 1},
        {115200, 8, 3, 1}, {115200, 8, -1, 1}, {115200, 8, 0, 0}, {115200, 8, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.baud << " " << c.dataBits << " " << c.parity << " " << c.stopBits);
        EXPECT_EQ(EINVAL, port_.Configure(c.baud, c.dataBits, Parity(c.parity), c.stopBits));
        EXPECT_EQ(EINVAL, port_.LastError());
        // The line keeps its earlier settings.
        const termios tio = LineSettings();
        // SetUp's 115200 8N1 must survive every refused call.
        EXPECT_EQ(speed_t(B115200), cfgetospeed(&tio));
        EXPECT_EQ(tcflag_t(CS8), tio.c_cflag & (CSIZE | PARENB | CSTOPB));
    }
}

TEST_F(SerialPortTest, FlowControlModes) {
    struct Case {
        FlowControl mode;
        bool rtscts;
        bool xonxoff;
    };
    const Case cases[] = {
        {FlowControl::Hardware, true, false},
        {FlowControl::Software, false, true},
        {FlowControl::Off, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ASSERT_EQ(0, port_.SetFlowControl(c.mode));
        termios tio = LineSettings();
        EXPECT_EQ(c.rtscts, (tio.c_cflag & CRTSCTS) != 0);
        // Software mode counts only when IXON and IXOFF are both set; either one alone reads as
        // off.
        EXPECT_EQ(c.xonxoff, (tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF));
        // Reconfiguring the line keeps the flow-control mode.
        ASSERT_EQ(0, port_.Configure(38400, 8, Parity::None, 1));
        tio = LineSettings();
        EXPECT_EQ(c.rtscts, (tio.c_cflag & CRTSCTS) != 0);
        EXPECT_EQ(c.xonxoff, (tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF));
    }
    // Out-of-range values cast into the enums must be refused with EINVAL by both setters.
    EXPECT_EQ(EINVAL, port_.SetFlowControl(FlowControl(3)));
    EXPECT_EQ(EINVAL, port_.SetReadMode(ReadMode(2)));
}

TEST_F(SerialPortTest, SoftwareFlowControlEatsXonAndOffDoesNot) {
    const Bytes sent = {0x41, 0x11, 0x42};
    ASSERT_EQ(0, port_.SetFlowControl(FlowControl::Software));
    ASSERT_TRUE(pty_.Write(sent));
    // With software flow control the 0x11 byte is consumed by the line, so only two bytes arrive.
    // The short 300 ms limit is there because ReadFromPort keeps waiting for a third byte that
    // never comes.
    EXPECT_EQ((Bytes{0x41, 0x42}), ReadFromPort(3, 300));
    ASSERT_EQ(0, port_.SetFlowControl(FlowControl::Off));
    ASSERT_TRUE(pty_.Write(sent));
    // With flow control off again, the same three bytes must all come through.
    EXPECT_EQ(sent, ReadFromPort(3, 2000));
}

TEST(SerialPortOpen, MissingPathGivesENOENT) {
    SerialPort port;
    EXPECT_EQ(ENOENT, port.Open("/nonexistent/ComPorts/USBSER000"));
    EXPECT_EQ(ENOENT, port.LastError());
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortOpen, SecondExclusiveOpenIsRefused) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    SerialPort first, second;
    ASSERT_EQ(0, first.Open(pty.SlavePath().c_str()));
    // While one SerialPort holds the slave, a second open of the same path must fail with EBUSY.
    // After Close, the path opens again.
    EXPECT_EQ(EBUSY, second.Open(pty.SlavePath().c_str()));
    EXPECT_FALSE(second.IsOpen());
    // Closing gives the port back.
    EXPECT_EQ(0, first.Close());
    EXPECT_EQ(0, second.Open(pty.SlavePath().c_str()));
}

TEST(SerialPortOpen, OpenWhileOpenIsRefusedAndKeepsThePort) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    SerialPort port;
    ASSERT_EQ(0, port.Open(pty.SlavePath().c_str()));
    EXPECT_EQ(EALREADY, port.Open(pty.SlavePath().c_str()));
    EXPECT_TRUE(port.IsOpen());
    // Data still reaching the port after the refused Open shows the first open was kept and not
    // closed.
    ASSERT_TRUE(pty.Write({0x10, 0x02}));
    EXPECT_EQ(1, port.WaitReadable(2000));
}

TEST(SerialPortOpen, OpensThroughASymlink) {
    PtyPair pty;
    TempDir dir;
    ASSERT_TRUE(pty.Ok());
    const std::string link = dir.Path() + "/USBSER001";
    // A symlink in a temporary directory to the pty slave; Open on the link must reach the same
    // device.
    ASSERT_EQ(0, symlink(pty.SlavePath().c_str(), link.c_str()));
    SerialPort port;
    ASSERT_EQ(0, port.Open(link.c_str()));
    ASSERT_TRUE(pty.Write({0xFF}));
    ASSERT_EQ(1, port.WaitReadable(2000));
    uint8_t b = 0;
    size_t count = 0;
    EXPECT_EQ(0, port.Read(&b, 1, &count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(0xFF, b);
}

TEST(SerialPortOpen, RefusesWhatIsNotATerminal) {
    TempDir dir;
    const std::string file = dir.Path() + "/plain";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    SerialPort port;
    // A regular file opens fine but is no terminal, so ENOTTY is expected and the port stays
    // closed.
    EXPECT_EQ(ENOTTY, port.Open(file.c_str()));
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortOpen, ClosedPortRefusesEverything) {
    SerialPort port;
    uint8_t buf[4] = {};
    size_t count = 7;
    // Close on a port that was never opened returns 0. Every other call reports EBADF, apart from
    // WaitReadable, whose result is -1 and not an error code.
    EXPECT_EQ(0, port.Close());
    EXPECT_EQ(EBADF, port.Configure(115200, 8, Parity::None, 1));
    EXPECT_EQ(EBADF, port.SetFlowControl(FlowControl::Off));
    EXPECT_EQ(EBADF, port.SetReadMode(ReadMode::NonBlocking));
    EXPECT_EQ(EBADF, port.Read(buf, sizeof buf, &count));
    EXPECT_EQ(0u, count);
    // A null count pointer is passed here, and Write is still expected to return EBADF.
    EXPECT_EQ(EBADF, port.Write(buf, sizeof buf, nullptr));
    EXPECT_EQ(-1, port.WaitReadable(0));
    EXPECT_EQ(EBADF, port.LastError());
}

// ---- with a second thread ----

class SerialPortConcurrency : public SerialPortTest {};

TEST_F(SerialPortConcurrency, WaitReadableWakesWhenDataArrives) {
    const int64_t start = NowMs();
    std::thread board([this] {
        SleepMs(100);
        // The board thread writes after 100 ms, so the wait must not return 1 before then (99
        // allows for rounding) and must return well before its 5000 ms limit.
        pty_.Write({0x13});
    });
    EXPECT_EQ(1, port_.WaitReadable(5000));
    const int64_t elapsed = NowMs() - start;
    board.join();
    EXPECT_GE(elapsed, 99);
    EXPECT_LT(elapsed, 4000);
    EXPECT_EQ((Bytes{0x13}), ReadFromPort(1, 1000));
}

TEST_F(SerialPortConcurrency, BlockingReadWaitsForData) {
    ASSERT_EQ(0, port_.SetReadMode(ReadMode::Blocking));
    const int64_t start = NowMs();
    std::thread board([this] {
        SleepMs(100);
        pty_.Write({0x00, 0x11});
    });
    uint8_t buf[8] = {};
    size_t count = 0;
    // In blocking mode Read is expected to return only once data has arrived, at least 99 ms after
    // start.
    EXPECT_EQ(0, port_.Read(buf, sizeof buf, &count));
    EXPECT_GE(NowMs() - start, 99);
    board.join();
    // The two bytes may arrive in separate reads, so only the first is checked.
    ASSERT_GE(count, 1u);
    EXPECT_EQ(0x00, buf[0]);
}

TEST_F(SerialPortConcurrency, LargeWriteReachesASlowReaderWhole) {
    Bytes sent(256 * 1024);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = uint8_t(i * 7 + i / 256);
    Bytes received;
    std::thread board([&] {
        while (received.size() < sent.size()) {
            // A slow reader taking at most 1000 bytes per read, so the port's Write has to keep
            // going through the pty's back-pressure. An empty read after 5000 ms ends the loop.
            Bytes part = pty_.Read(std::min<size_t>(1000, sent.size() - received.size()), 5000);
            if (part.empty())
                break;
            received.insert(received.end(), part.begin(), part.end());
        }
    });
    size_t count = 0;
    EXPECT_EQ(0, port_.Write(sent.data(), sent.size(), &count));
    EXPECT_EQ(sent.size(), count);
    board.join();
    // A plain equality check with sizes in the message avoids dumping both 256 KiB vectors on
    // failure.
    EXPECT_TRUE(sent == received) << "received " << received.size() << " of " << sent.size();
}
