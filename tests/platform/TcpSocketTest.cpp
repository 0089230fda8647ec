// TCP client and listener on loopback.
#include "TcpSocket.h"

#include "PtySupport.h"

#include <netdb.h>

using namespace platform;
using namespace testsupport;

namespace {

// Receives until n bytes came, the peer closed, or an error.
Bytes ReceiveAll(TcpSocket& socket, size_t n) {
    Bytes got;
    while (got.size() < n) {
        uint8_t buf[1024];
        // A result of 0 (peer closed) or below (error) ends the loop, so the caller gets a short
        // result and not a hang.
        int r = socket.Receive(buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0)
            break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

bool SendAll(TcpSocket& socket, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Send may take fewer bytes than offered. The loop moves on by what was taken, and 0 or a
        // negative result gives false.
        int n = socket.Send(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// A connected pair over loopback: client_ connected to server_.
class TcpPair : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port; Port() reads it back for the connect.
        ASSERT_EQ(0, listener_.Listen("127.0.0.1", 0));
        ASSERT_EQ(0, client_.Connect("127.0.0.1", std::to_string(listener_.Port())));
        server_ = listener_.Accept(2000);
        // The listener's error text is shown if Accept did not produce a connected socket within
        // 2000 ms.
        ASSERT_TRUE(server_.IsOpen()) << listener_.LastErrorText();
    }

    TcpListener listener_;
    TcpSocket client_;
    TcpSocket server_;
};

// A port on loopback that nobody listens on.
uint16_t ClosedPort() {
    // Tests using this expect ECONNREFUSED, so they rely on the listener's destruction at return
    // leaving nothing listening on the port.
    TcpListener listener;
    EXPECT_EQ(0, listener.Listen("127.0.0.1", 0));
    return listener.Port();
}

} // namespace

class TcpConnect : public ::testing::TestWithParam<const char*> {};

TEST_P(TcpConnect, BytesTravelBothWaysAndCloseIsOrderly) {
    TcpListener listener;
    ASSERT_EQ(0, listener.Listen("127.0.0.1", 0));
    ASSERT_NE(0, listener.Port());

    TcpSocket client;
    ASSERT_EQ(0, client.Connect(GetParam(), std::to_string(listener.Port())))
        << client.LastErrorText();
    EXPECT_EQ(0, client.LastError());
    EXPECT_EQ("Success", client.LastErrorText());
    TcpSocket server = listener.Accept(2000);
    ASSERT_TRUE(server.IsOpen()) << listener.LastErrorText();

    const Bytes toBoard = AllByteValues();
    Bytes toHost = AllByteValues();
    // Reversed, so each direction carries a different sequence of all 256 values.
    std::reverse(toHost.begin(), toHost.end());
    ASSERT_TRUE(SendAll(client, toBoard));
    EXPECT_EQ(toBoard, ReceiveAll(server, toBoard.size()));
    ASSERT_TRUE(SendAll(server, toHost));
    EXPECT_EQ(toHost, ReceiveAll(client, toHost.size()));

    client.Close();
    EXPECT_FALSE(client.IsOpen());
    uint8_t b;
    // After the client closes, the server's Receive returns 0, an orderly end, and leaves
    // LastError at 0.
    EXPECT_EQ(0, server.Receive(&b, 1));
    EXPECT_EQ(0, server.LastError());
}

// The numeric address and the name test both the direct path and the name-resolution path of
// Connect.
INSTANTIATE_TEST_SUITE_P(ByAddressAndByName, TcpConnect,
                         ::testing::Values("127.0.0.1", "localhost"));

TEST(TcpSocketErrors, ConnectToAClosedPortGivesCodeAndText) {
    TcpSocket client;
    const int rc = client.Connect("127.0.0.1", std::to_string(ClosedPort()));
    EXPECT_EQ(ECONNREFUSED, rc);
    EXPECT_EQ(ECONNREFUSED, client.LastError());
    EXPECT_EQ("Connection refused", client.LastErrorText());
    EXPECT_FALSE(client.IsOpen());
}

TEST(TcpSocketErrors, ResolverFailuresGiveCodeAndText) {
    struct Case {
        const char* host;
        const char* service;
    };
    const Case cases[] = {
        {"no-such-host.invalid", "22225"},
        {"127.0.0.1", "no-such-service-name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        TcpSocket client;
        const int rc = client.Connect(c.host, c.service);
        EXPECT_NE(0, rc);
        EXPECT_EQ(rc, client.LastError());
        EXPECT_EQ(SystemErrorText(rc), client.LastErrorText());
        EXPECT_FALSE(client.LastErrorText().empty());
        // The text must come from the real error code, not a generic "Unknown" fallback.
        EXPECT_EQ(std::string::npos, client.LastErrorText().find("Unknown"));
        EXPECT_FALSE(client.IsOpen());
    }
}

TEST(TcpSocketErrors, UnconnectedSocketRefusesTraffic) {
    TcpSocket socket;
    uint8_t b = 0;
    EXPECT_EQ(-1, socket.Send(&b, 1));
    EXPECT_EQ(ENOTCONN, socket.LastError());
    EXPECT_EQ(-1, socket.Receive(&b, 1));
    EXPECT_EQ(-1, socket.WaitReadable(0));
}

TEST(TcpListenerTest, AcceptTimesOutWhenNobodyComes) {
    TcpListener listener;
    // An empty host, and a second Listen on the same listener is expected to fail with EALREADY.
    ASSERT_EQ(0, listener.Listen("", 0));
    EXPECT_EQ(EALREADY, listener.Listen("", 0));
    const int64_t start = NowMs();
    TcpSocket none = listener.Accept(100);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(ETIMEDOUT, listener.LastError());
    EXPECT_GE(NowMs() - start, 80);
    listener.Close();
    // After Close, the listener reports port 0.
    EXPECT_EQ(0, listener.Port());
}

TEST_F(TcpPair, ConnectWhileConnectedIsRefused) {
    EXPECT_EQ(EISCONN, client_.Connect("127.0.0.1", std::to_string(listener_.Port())));
    EXPECT_TRUE(client_.IsOpen());
}

TEST_F(TcpPair, SendToAClosedPeerFailsWithoutSignal) {
    server_.Close();
    const uint8_t bytes[64] = {};
    int rc = 0;
    // The first sends may still be accepted; the reset makes a later one fail.
    for (int i = 0; i < 200 && rc >= 0; ++i) {
        // With a 5 ms pause between tries, the loop allows about a second for the reset to arrive.
        // A SIGPIPE would end the test process, so reaching the checks shows none was raised.
        rc = client_.Send(bytes, sizeof bytes);
        if (rc >= 0)
            SleepMs(5);
    }
    EXPECT_EQ(-1, rc);
    EXPECT_TRUE(client_.LastError() == EPIPE || client_.LastError() == ECONNRESET)
        << client_.LastErrorText();
}

TEST_F(TcpPair, MovedSocketKeepsTheConnection) {
    TcpSocket moved = std::move(server_);
    // The moved-from socket reports closed, while the moved-to one keeps the connection.
    EXPECT_FALSE(server_.IsOpen());
    ASSERT_TRUE(SendAll(client_, {1, 2, 3}));
    EXPECT_EQ((Bytes{1, 2, 3}), ReceiveAll(moved, 3));
}

// ---- with a second thread ----

class TcpConcurrency : public TcpPair {};

TEST_F(TcpConcurrency, WaitReadableTimesOutThenWakesOnData) {
    int64_t start = NowMs();
    EXPECT_EQ(0, client_.WaitReadable(60));
    EXPECT_GE(NowMs() - start, 50);

    start = NowMs();
    std::thread board([this] {
        SleepMs(100);
        SendAll(server_, {0x10});
    });
    EXPECT_EQ(1, client_.WaitReadable(5000));
    EXPECT_GE(NowMs() - start, 99);
    board.join();
    EXPECT_EQ((Bytes{0x10}), ReceiveAll(client_, 1));
}

TEST_F(TcpConcurrency, ShutdownWakesABlockedReceive) {
    // -2 is neither a byte count nor -1, so it marks that Receive has not returned yet.
    std::atomic<int> result{-2};
    std::thread reader([&] {
        uint8_t b;
        result = client_.Receive(&b, 1);
    });
    SleepMs(100);
    EXPECT_EQ(-2, result.load());
    client_.Shutdown();
    reader.join();
    // Shutdown from another thread must unblock the pending Receive, which then reports 0, like a
    // peer close.
    EXPECT_EQ(0, result.load());
}

TEST_F(TcpConcurrency, ReceiveBlocksUntilThePeerSends) {
    Bytes got;
    std::thread host([&] { got = ReceiveAll(client_, 4096); });
    Bytes sent(4096);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = uint8_t(i ^ (i >> 8));
    SleepMs(50);
    // The data goes out in eight 512-byte pieces after the reader is already blocked, so
    // ReceiveAll has to assemble them across several Receive calls.
    for (size_t off = 0; off < sent.size(); off += 512)
        ASSERT_TRUE(
            SendAll(server_, Bytes(sent.begin() + long(off), sent.begin() + long(off) + 512)));
    host.join();
    EXPECT_EQ(sent, got);
}
