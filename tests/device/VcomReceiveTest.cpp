// Receiving over the serial transport on a real pseudo-terminal: framing on
// a live byte stream, what stays in the object between receives, truncation,
// timeouts and a port that hangs up.
#include <atomic>

#include "Protocol.h"
#include "SystemError.h"
#include "VcomFixture.h"

using devtest::Bytes;
using devtest::Concat;
using devtest::Frame;
using devtest::ToBytes;

namespace {

// An 8-byte reply: code and status word.
Bytes Reply(const char* code, int32_t status) {
    // The code's four bytes come first, then the packet is zero-padded to 8 and the status word is
    // written at offset 4; Reply("STAT", 5) is an 8-byte STAT packet with status 5.
    Bytes packet(code, code + 4);
    packet.resize(8);
    proto::PutI32(packet.data() + 4, status);
    return packet;
}

} // namespace

TEST_F(VcomTest, StreamsYieldTheirPacketAndOnlyTheExpectedErrorLines) {
    const Bytes ack = Reply("ENAB", 0);
    const Bytes withDle = {'E', 'C', 'H', 'O', 0x10, 0x10, 0x00, 0x10};
    struct Case {
        const char* what;
        Bytes stream;
        Bytes packet;
        std::vector<std::string> errors;
    };
    // Noise and a DLE not followed by STX are skipped outside a packet. Inside a packet, DLE DLE
    // gives one 0x10, and DLE followed by another byte (0x5A) drops the packet up to the next DLE
    // STX. A second DLE STX restarts the packet, and DLE STX DLE ETX delivers 0 bytes.
    const Case cases[] = {
        {"noise before DLE STX", Concat({{0x00, 0x03, 'x', 0xFF, 0x02}, Frame(ack)}), ack, {}},
        {"DLE and another byte outside a packet",
         Concat({{0x10, 'A', 0x10, 0x03, 0x10, 0x10}, Frame(ack)}),
         ack,
         {}},
        {"DLE DLE inside a packet is one DLE", Frame(withDle), withDle, {}},
        {"invalid stuffing drops the packet until a new DLE STX",
         Concat({{0x10, 0x02, 'B', 'A', 'D', 0x10, 0x5A, 'C', 'D', 0x10, 0x03}, Frame(ack)}),
         ack,
         {"VCOMCmd invalid stuffed sequence 0x5a, aborting packet"}},
        {"DLE STX inside a packet starts it again",
         Concat({{0x10, 0x02, 'x', 'y'}, Frame(ack)}),
         ack,
         {"VCOMCmd packet ABORTED, restarting packet"}},
        {"DLE STX DLE ETX is an empty packet", {0x10, 0x02, 0x10, 0x03}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkLog();
        ASSERT_TRUE(board_.Write(c.stream));
        Bytes got;
        EXPECT_EQ(ReceiveInto(got, int(proto::kMaxPacket), 2.0), int(c.packet.size()));
        EXPECT_EQ(got, c.packet);
        EXPECT_EQ(Logged("ERROR"), c.errors);
        // A successful receive clears the DEV_TIMEOUT that the previous case's final receive left
        // behind.
        EXPECT_EQ(vcom_.DeviceErrorCode(), 0);
        // Nothing of this stream is left over for the next receive.
        EXPECT_EQ(ReceiveInto(got, int(proto::kMaxPacket), 0.05), -1);
        EXPECT_EQ(vcom_.DeviceErrorCode(), proto::DEV_TIMEOUT);
    }
}

TEST_F(VcomTest, PacketsThatArriveTogetherComeOutOneByOne) {
    const Bytes first = Reply("OUTP", 0);
    const Bytes second = Reply("STAT", 5);
    const Bytes third = ToBytes("MSG hello");
    // One write, so they reach the port in one read.
    ASSERT_TRUE(
        board_.Write(Concat({Frame(first), Frame(second), Frame(third), {0x10, 0x02, 'P'}})));
    Bytes got;
    EXPECT_EQ(ReceiveInto(got, 264, 2.0), 8);
    EXPECT_EQ(got, first);
    EXPECT_EQ(ReceiveInto(got, 264, 0.01), 8);
    EXPECT_EQ(got, second);
    EXPECT_EQ(ReceiveInto(got, 264, 0.01), int(third.size()));
    EXPECT_EQ(got, third);
    // The start of a fourth packet is kept too.
    ASSERT_TRUE(board_.Write({'Q', 0x10, 0x03}));
    // The 'P' kept from the first write and the new 'Q' form a 2-byte packet once DLE ETX arrives.
    EXPECT_EQ(ReceiveInto(got, 264, 2.0), 2);
    EXPECT_EQ(got, ToBytes("PQ"));

    // The status is logged from bytes 4..7 and marked "(ignored)" for STAT. For the MSG packet it
    // is simply what those bytes hold, and a packet too short for a status word logs 9999.
    const std::vector<std::string> expected = {
        "Packet received 'OUTP', sts 0, len 8",
        "Packet received 'STAT', sts 5 (ignored), len 8",
        "Packet received 'MSG ', sts 1819043176, len 9",
        "Packet received 'PQ', sts 9999, len 2",
    };
    EXPECT_EQ(Logged("PACKET"), expected);
}

TEST_F(VcomTest, APacketCutByATimeoutIsDeliveredWholeByTheNextReceive) {
    const Bytes reply = Reply("INFO", 3);
    const Bytes frame = Frame(reply);
    // The first 5 frame bytes are DLE STX and 'I','N','F', so the timeout reports cmd='INF' and
    // len=3.
    ASSERT_TRUE(board_.Write(Bytes(frame.begin(), frame.begin() + 5)));
    Bytes got;
    EXPECT_EQ(ReceiveInto(got, 264, 0.1), -1);
    EXPECT_EQ(vcom_.DeviceErrorCode(), proto::DEV_TIMEOUT);
    // The cut packet stays half-decoded in the object rather than being discarded.
    EXPECT_EQ(vcom_.FramingState(), framing::Decoder::State::InPacket);
    const std::vector<std::string> errors = Logged("ERROR");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("VCOM device error 105 (Internal Device Error 105 (Device timeout)) "
                              "cmd='INF', len=3', start=",
                              0),
              0u)
        << errors[0];
    // The 0.1 s timeout is logged as 100 ms.
    EXPECT_NE(errors[0].find(" ms, timeout=100 ms)"), std::string::npos) << errors[0];

    // The rest of the frame completes the kept bytes into the whole 8-byte reply, and the timeout
    // error is cleared.
    ASSERT_TRUE(board_.Write(Bytes(frame.begin() + 5, frame.end())));
    EXPECT_EQ(ReceiveInto(got, 264, 2.0), 8);
    EXPECT_EQ(got, reply);
    EXPECT_EQ(vcom_.DeviceErrorCode(), 0);
    EXPECT_EQ(vcom_.DeviceErrorText(), "No Error");
}

TEST_F(VcomTest, AnOversizedFrameIsCutWithOneErrorLinePerDroppedByte) {
    // With a capacity of 4, "ABCDEFG" delivers ABCD and drops E, F and G, logging one line for
    // each.
    ASSERT_TRUE(board_.Write(Concat({Frame(ToBytes("ABCDEFG")), Frame(Reply("STOP", 0))})));
    Bytes got;
    EXPECT_EQ(ReceiveInto(got, 4, 2.0), 4);
    EXPECT_EQ(got, ToBytes("ABCD"));
    const std::vector<std::string> dropped(3, "VCOM truncated packet, cmd ABCD, maxlen 4");
    EXPECT_EQ(Logged("ERROR"), dropped);
    // The next packet is whole again.
    EXPECT_EQ(ReceiveInto(got, 264, 2.0), 8);
    EXPECT_EQ(got, Reply("STOP", 0));

    // A capacity of zero drops everything but still sees the packet end.
    MarkLog();
    ASSERT_TRUE(board_.Write(Frame(ToBytes("AB"))));
    // With a capacity of 0 both bytes are dropped, yet DLE ETX still ends the packet, so 0 is
    // returned; the command shows four spaces because nothing was stored.
    EXPECT_EQ(ReceiveInto(got, 0, 2.0), 0);
    EXPECT_EQ(Logged("ERROR"),
              std::vector<std::string>(2, "VCOM truncated packet, cmd     , maxlen 0"));
}

TEST_F(VcomTest, TimeoutsWaitAsLongAsAskedAndZeroOrLessMeansTwoSeconds) {
    struct Case {
        double seconds;
        int64_t expectedMs;
    };
    // A timeout of 0 or below waits 2000 ms; 0.25 s waits 250 ms.
    const Case cases[] = {{0.0, 2000}, {-1.0, 2000}, {0.25, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        MarkLog();
        Bytes got;
        const int64_t start = devtest::NowMs();
        EXPECT_EQ(ReceiveInto(got, 264, c.seconds), -1);
        const int64_t took = devtest::NowMs() - start;
        EXPECT_GE(took, c.expectedMs - 5);
        EXPECT_LT(took, c.expectedMs + 5000);
        EXPECT_EQ(vcom_.DeviceErrorCode(), proto::DEV_TIMEOUT);
        EXPECT_EQ(vcom_.DeviceErrorText(), "Internal Device Error 105 (Device timeout)");
        EXPECT_EQ(vcom_.OSErrorCode(), 0);
        const std::vector<std::string> errors = Logged("ERROR");
        ASSERT_EQ(errors.size(), 1u);
        // Nothing was received, so the log shows an empty command and len=0.
        EXPECT_NE(errors[0].find("cmd='', len=0', start="), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("timeout=" + std::to_string(c.expectedMs) + " ms)"),
                  std::string::npos)
            << errors[0];
    }
}

TEST_F(VcomTest, APortThatHangsUpFailsTheReceiveAtOnce) {
    // Closing the master hangs up the slave; the test expects the read to fail with EIO instead of
    // waiting.
    board_.CloseMaster();
    Bytes got;
    const int64_t start = devtest::NowMs();
    EXPECT_EQ(ReceiveInto(got, 264, 10.0), -1);
    // The receive must fail well before its 10 s timeout.
    EXPECT_LT(devtest::NowMs() - start, 5000);
    EXPECT_EQ(vcom_.DeviceErrorCode(), proto::DEV_READ_FAILED);
    EXPECT_EQ(vcom_.DeviceErrorText(), "Internal Device Error 103 (Could not read from device)");
    EXPECT_EQ(vcom_.OSErrorCode(), EIO);
    const std::vector<std::string> expected = {"VCOM OS error " + std::to_string(EIO) + " (" +
                                               platform::SystemErrorText(EIO) +
                                               ") reading response"};
    EXPECT_EQ(Logged("ERROR"), expected);
}

// The board's bytes arrive while the receive is waiting.
class VcomConcurrency : public VcomTest {};

TEST_F(VcomConcurrency, APacketArrivingInPiecesIsAssembledByOneWaitingReceive) {
    // The frame is 19 bytes. Written three at a time, its final ETX lands alone in the last write,
    // after the DLE that precedes it, so the decoder must hold a lone DLE between reads while one
    // receive waits.
    const Bytes packet = ToBytes("ECHO\x10\x01\x02\x03\x04\x05\x10\x10");
    const Bytes frame = Frame(packet);
    std::atomic<bool> written{false};
    std::thread boardSide([&] {
        for (size_t i = 0; i < frame.size(); i += 3) {
            devtest::SleepMs(15);
            board_.Write(Bytes(frame.begin() + long(i),
                               frame.begin() + long(std::min(i + 3, frame.size()))));
        }
        written = true;
    });
    Bytes got;
    const int n = ReceiveInto(got, 264, 10.0);
    boardSide.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(n, int(packet.size()));
    EXPECT_EQ(got, packet);
}

TEST_F(VcomConcurrency, RequestsAndRepliesAlternateWithoutLosingBytes) {
    // The board answers every request with two packets in one write; the
    // host receives both before it sends the next request.
    constexpr int kRounds = 200;
    std::thread boardSide([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The board reads exactly one framed request and stops on any mismatch; the host's
            // next receive then times out and its loop ends.
            Bytes request = board_.Read(Frame(Reply("ECHO", i)).size(), 5000);
            if (request != Frame(Reply("ECHO", i)))
                return;
            // MSG and the ECHO reply go out in one write, so the second packet sits in the
            // transport after the first receive returns.
            board_.Write(Concat({Frame(Reply("MSG ", i)), Frame(Reply("ECHO", i))}));
        }
    });
    int good = 0;
    for (int i = 0; i < kRounds; ++i) {
        const Bytes request = Reply("ECHO", i);
        if (vcom_.Send(request.data(), int(request.size())) != 8) {
            ADD_FAILURE() << "send " << i << " failed";
            break;
        }
        Bytes got;
        // The loop stops at the first wrong or missing packet, so good counts only fully completed
        // rounds.
        if (ReceiveInto(got, 264, 5.0) != 8 || got != Reply("MSG ", i) ||
            ReceiveInto(got, 264, 5.0) != 8 || got != request)
            break;  // one lost packet is enough to know
        ++good;
    }
    boardSide.join();
    EXPECT_EQ(good, kRounds);
}
