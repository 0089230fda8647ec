// The TCP transport against a listener on loopback: addresses, connecting,
// unframed bytes both ways, the peer closing, and a silent peer.
#include "DeviceTestSupport.h"
#include "Protocol.h"
#include "SystemError.h"
#include "TcpSocket.h"
#include "TransportLog.h"
#include "vexSocket.h"

using devtest::Bytes;

namespace {

// Each test gets a fresh listener on loopback and a transport that is not yet connected; only
// Connect() opens the link, so tests of failed connections can use the same fixture.
class SocketTest : public HostLogTest {
protected:
    void SetUp() override {
        HostLogTest::SetUp();
        // Listening on port 0 lets the system pick a free port, which Port() reads back to build
        // the "host:port" address the transport parses.
        ASSERT_EQ(listener_.Listen("127.0.0.1", 0), 0);
        address_ = "127.0.0.1:" + std::to_string(listener_.Port());
    }
    void TearDown() override {
        // The transport is disconnected before the base closes the log, so its disconnect runs
        // while the log is still open.
        socket_.Disconnect();
        HostLogTest::TearDown();
    }

    // Connects the transport and accepts the board's end.
    void Connect() {
        ASSERT_EQ(socket_.OpenComms(address_), 0);
        // The bounded wait makes a connect that never arrives fail the test instead of hanging it.
        board_ = listener_.Accept(5000);
        ASSERT_TRUE(board_.IsOpen()) << listener_.LastErrorText();
        // Moving the mark past the connection's own lines leaves each test only the lines its own
        // steps wrote.
        MarkLog();
    }

    platform::TcpListener listener_;
    platform::TcpSocket board_;
    std::string address_;
    vexSocket socket_;
};

} // namespace

TEST_F(SocketTest, BytesPassUnframedBothWays) {
    Connect();
    EXPECT_EQ(socket_.GetAddress(), address_);
    EXPECT_TRUE(socket_.IsConnected());

    const Bytes request = {0x41, 0x10, 0x42};
    // Send returns the packet length, and the peer sees exactly those 3 bytes: 0x10 is not doubled
    // and no frame bytes surround it.
    EXPECT_EQ(socket_.Send(request.data(), int(request.size())), 3);
    Bytes seen(16);
    ASSERT_EQ(board_.WaitReadable(2000), 1);
    ASSERT_EQ(board_.Receive(seen.data(), seen.size()), 3);
    seen.resize(3);
    EXPECT_EQ(seen, request);

    // Bytes that would be frame markers on the serial link come through unchanged here: 8 sent, 8
    // received.
    const Bytes reply = {'E', 'N', 'A', 'B', 0x10, 0x02, 0x10, 0x03};
    ASSERT_EQ(board_.Send(reply.data(), reply.size()), 8);
    Bytes got(264);
    ASSERT_EQ(socket_.Receive(got.data(), 264, 2.0), 8);
    got.resize(8);
    EXPECT_EQ(got, reply);

    // A 3-byte packet is padded to four columns with a leading space. The literal is split so that
    // "\x10" ends before "B"; otherwise the hex escape would swallow the B.
    EXPECT_EQ(Logged("PACKET"), std::vector<std::string>{"Packet sending cmd ' A\x10"
                                                         "B', len 3"});
    EXPECT_EQ(Logged("INFO"), std::vector<std::string>{"New packet max len 3 bytes, cmd  A\x10"
                                                       "B"});
    // Without stuffing, the largest frame equals the largest packet: 3.
    EXPECT_EQ(socket_.LargestFrameSent(), 3u);
}

TEST_F(SocketTest, APeerThatClosesGivesZeroAndAWarning) {
    Connect();
    board_.Close();
    Bytes got(264);
    // A peer that closes gives 0 rather than -1, sets no device error and logs one WARNING.
    EXPECT_EQ(socket_.Receive(got.data(), 264, 2.0), 0);
    EXPECT_EQ(socket_.DeviceErrorCode(), 0);
    EXPECT_EQ(Logged("WARNING"), std::vector<std::string>{"TCP connection closed"});
}

TEST_F(SocketTest, ASilentPeerTimesOutInsteadOfBlocking) {
    Connect();
    struct Case {
        double seconds;
        int64_t expectedMs;
    };
    // A timeout of 0.0 waits the default 2000 ms; 0.2 waits 200 ms.
    for (const Case& c : {Case{0.2, 200}, Case{0.0, 2000}}) {
        SCOPED_TRACE(c.seconds);
        MarkLog();
        Bytes got(264);
        const int64_t start = devtest::NowMs();
        EXPECT_EQ(socket_.Receive(got.data(), 264, c.seconds), -1);
        const int64_t took = devtest::NowMs() - start;
        // The bounds check that Receive waited at least the timeout, allowing 5 ms of clock slack,
        // and returned long before any unbounded wait would.
        EXPECT_GE(took, c.expectedMs - 5);
        EXPECT_LT(took, c.expectedMs + 5000);
        EXPECT_EQ(socket_.DeviceErrorCode(), proto::DEV_TIMEOUT);
        const std::vector<std::string> errors = Logged("ERROR");
        ASSERT_EQ(errors.size(), 1u);
        // rfind(text, 0) == 0 is a starts-with test; the rest of the line carries times that
        // differ from run to run.
        EXPECT_EQ(errors[0].rfind("SOCKET device error 105 (Internal Device Error 105 (Device "
                                  "timeout)) no data, start=",
                                  0),
                  0u)
            << errors[0];
    }
    // The link is still usable afterwards.
    const Bytes reply = {'S', 'T', 'O', 'P', 0, 0, 0, 0};
    // Two timeouts leave the connection open: a later reply still arrives whole.
    ASSERT_EQ(board_.Send(reply.data(), reply.size()), 8);
    Bytes got(264);
    EXPECT_EQ(socket_.Receive(got.data(), 264, 2.0), 8);
}

TEST_F(SocketTest, AddressesThatCannotBeConnected) {
    // A port nobody listens on.
    platform::TcpListener closed;
    ASSERT_EQ(closed.Listen("127.0.0.1", 0), 0);
    const std::string refused = "127.0.0.1:" + std::to_string(closed.Port());
    // The port was free a moment ago and nothing listens on it now, so a connect there is refused.
    closed.Close();

    struct Case {
        std::string address;
        int result;
        bool resolverError;
        std::string error; // the ERROR line; empty when it carries the resolver's text
    };
    const Case cases[] = {
        {"127.0.0.1", proto::DEV_INIT_FAILED, false,
         "SOCKET device error 101 (Internal Device Error 101 (Comms initialization failed)) "
         "Cannot parse address '127.0.0.1'"},
        {refused, proto::DEV_NOT_FOUND, false,
         "SOCKET device error 102 (Internal Device Error 102 (No device found)) Unable to "
         "connect to device"},
        {"127.0.0.1:no-such-service-name", proto::DEV_NOT_FOUND, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        MarkLog();
        EXPECT_EQ(socket_.OpenComms(c.address), c.result);
        EXPECT_EQ(socket_.DeviceErrorCode(), c.result);
        EXPECT_FALSE(socket_.IsConnected());
        const std::vector<std::string> errors = Logged("ERROR");
        ASSERT_EQ(errors.size(), 1u);
        if (c.resolverError) {
            // The test expects a negative OS code for the resolver failure, and the log line is
            // built from that code and its system text.
            EXPECT_LT(socket_.OSErrorCode(), 0);
            EXPECT_EQ(errors[0], "SOCKET OS error " + std::to_string(socket_.OSErrorCode()) + " (" +
                                     platform::SystemErrorText(socket_.OSErrorCode()) +
                                     ") socket getaddrinfo failed");
        } else {
            EXPECT_EQ(errors[0], c.error);
        }
    }
    // A transport that is connected refuses a second connection and keeps the first.
    Connect();
    // A second open is refused with DEV_ALREADY_OPEN; the first address and link stay in use, as
    // the send below shows.
    EXPECT_EQ(socket_.OpenComms(refused), proto::DEV_ALREADY_OPEN);
    EXPECT_EQ(socket_.GetAddress(), address_);
    EXPECT_TRUE(socket_.IsConnected());
    const Bytes ping = {'E', 'C', 'H', 'O'};
    EXPECT_EQ(socket_.Send(ping.data(), 4), 4);
}

TEST_F(SocketTest, ANewTransportShowsItsPlaceholdersAndLogsItsLifetime) {
    {
        // The inner scope ends the object's life before the log is read, so its destructor lines
        // are among the DEBUG lines.
        vexSocket fresh;
        EXPECT_TRUE(fresh.IsInitialised());
        EXPECT_EQ(fresh.Name(), "SOCKET");
        EXPECT_EQ(fresh.GetAddress(), "InvalidIP:InvalidSocket");
        // Not connected: both directions fail cleanly.
        uint8_t byte = 0;
        EXPECT_EQ(fresh.Send(&byte, 1), -1);
        EXPECT_EQ(fresh.DeviceErrorCode(), proto::DEV_WRITE_FAILED);
        EXPECT_EQ(fresh.Receive(&byte, 1, 0.1), -1);
        EXPECT_EQ(fresh.DeviceErrorCode(), proto::DEV_READ_FAILED);
        fresh.Disconnect();
        // Disconnect on a transport that was never connected clears the error code left by the
        // failed Receive.
        EXPECT_EQ(fresh.DeviceErrorCode(), 0);
    }
    const std::vector<std::string> debug = {"vexSocket::Disconnect()", "vexSocket destructor",
                                            "vexCommsDevice destructor"};
    // The derived destructor logs before the base destructor, in the order C++ runs them.
    EXPECT_EQ(Logged("DEBUG"), debug);
}
