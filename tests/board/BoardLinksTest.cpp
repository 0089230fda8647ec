// The board's links: the COM name and its USB CDC device path, a port the
// plug-in closes and opens again, the port vanishing and reappearing, the
// framing errors a board must survive, TCP connections, unsolicited
// messages, and two boards at once.
#include "BoardTransport.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <thread>

#include "ComNameRegistry.h"

namespace boardtest {
namespace {

using boardsim::BoardConfig;
using boardsim::BoardSim;

// CPU time used so far by all threads of this process, in milliseconds. It is seconds times 1000
// plus nanoseconds over a million, so 2 s and 500000 ns give 2000.5.
double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Follows every symbolic link to the real file. The error_code overload turns a missing path into
// an empty string instead of throwing.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    return std::filesystem::canonical(path, ec).string();
}

class BoardLinksTest : public BoardFixture {};

// With the board on COM3, the registry must list COM3 as its only port. It must map COM3 to a USB
// CDC device path whose name carries the number padded to three digits. Once both paths are
// resolved, that device must lead to the board's own slave path, and the lowercase name com3 must
// find it too.
TEST_F(BoardLinksTest, PortIsPublishedAsAUsbCdcComPortAndRemovedOnStop) {
    StartBoard();
    const platform::ComNameRegistry registry(dir_.Path());
    const std::string device = registry.QueryDevice("COM3");
    EXPECT_NE(std::string::npos, device.find("/devices/USBSER003")) << device;
    EXPECT_TRUE(platform::ComNameRegistry::IsUsbCdc(device));
    EXPECT_EQ(Resolved(board_->SlavePath()), Resolved(registry.DevicePath("com3")));
    EXPECT_EQ(std::vector<std::string>{"COM3"}, registry.ListPorts());

    // Stopping the board must drop the port from the listing and delete the device entry.
    // symlink_status makes even a dangling link count as still existing.
    client_.Close();
    board_->Stop();
    EXPECT_TRUE(registry.ListPorts().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(device)));
}

// A board with only a COM directory set. Numbers 0 and 100 return EINVAL and leave it free to
// start on 7. A second StartSerial then returns EADDRINUSE, and ComNumber stays 7.
TEST_F(BoardLinksTest, ComNumbersOutsideTheRangeAndASecondPortAreRefused) {
    BoardConfig config;
    config.comDirectory = dir_.Path();
    BoardSim board(config);
    EXPECT_EQ(EINVAL, board.StartSerial(0));
    EXPECT_EQ(EINVAL, board.StartSerial(100));
    ASSERT_EQ(0, board.StartSerial(7));
    EXPECT_EQ(EADDRINUSE, board.StartSerial(8));
    EXPECT_EQ(7, board.ComNumber());
}

// Three rounds of one STAT followed by closing and reopening the port from the client side. The
// INFO at the end shows the board still serves after the last reopen.
TEST_F(BoardLinksTest, BoardKeepsServingWhenThePortIsClosedAndOpenedAgain) {
    StartBoard();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(client_.Exchange(Request(proto::kSTAT)).has_value());
        client_.Close();
        ReopenClient();
    }
    EXPECT_TRUE(client_.Exchange(InfoRequest()).has_value());
}

// The first STAT ensures the board is answering before CPU time is sampled. Each pass sleeps 600
// ms and allows under 200 ms of process CPU, once with the client link open and once after it is
// closed.
TEST_F(BoardLinksTest, IdleBoardDoesNotSpin) {
    StartBoard();
    ASSERT_TRUE(client_.Exchange(Request(proto::kSTAT)).has_value());
    for (bool portOpen : {true, false}) {
        SCOPED_TRACE(portOpen ? "port open" : "port closed by the plug-in");
        if (!portOpen)
            client_.Close();
        const double before = ProcessCpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // A spinning thread would burn about 600 ms here.
        EXPECT_LT(ProcessCpuMs() - before, 200.0);
    }
}

// ClosePort takes the COM link away. A request written afterwards gets no answer within kQuietMs,
// and closing again returns ENOTCONN.
TEST_F(BoardLinksTest, ClosedPortVanishesAndReappearsUnderTheSameName) {
    StartBoard();
    ASSERT_TRUE(client_.Exchange(Request(proto::kSTAT)).has_value());
    const std::string oldSlave = board_->SlavePath();

    ASSERT_EQ(0, board_->ClosePort());
    EXPECT_FALSE(board_->PortOpen());
    EXPECT_TRUE(ComDevicePath(dir_.Path(), kCom).empty()) << "COM link removed";
    client_.Send(Request(proto::kSTAT));
    EXPECT_FALSE(client_.Receive(kQuietMs).has_value()) << "nobody answers a closed port";
    EXPECT_EQ(ENOTCONN, board_->ClosePort());

    // Reappear publishes a fresh port under COM3 with a different slave path. The client must
    // reopen before its next STAT is answered in full.
    ASSERT_EQ(0, board_->Reappear());
    EXPECT_TRUE(board_->PortOpen());
    EXPECT_NE(oldSlave, board_->SlavePath()) << "a new port instance";
    const std::string device = platform::ComNameRegistry(dir_.Path()).QueryDevice("COM3");
    EXPECT_TRUE(platform::ComNameRegistry::IsUsbCdc(device));
    ReopenClient();
    const auto reply = client_.Exchange(Request(proto::kSTAT));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(proto::kStatReplySize, reply->size());
}

// A board that re-enumerates may come back under another COM name: the old
// name is gone, the new one leads to the board, and later replugs keep it.
TEST_F(BoardLinksTest, PortReappearsUnderAnotherComNumberWhenAsked) {
    StartBoard();
    const platform::ComNameRegistry registry(dir_.Path());
    ASSERT_EQ(0, board_->ClosePort());
    // While the port is closed, Reappear(100) fails with EINVAL and the port stays closed.
    EXPECT_EQ(EINVAL, board_->Reappear(100));
    EXPECT_FALSE(board_->PortOpen()) << "a refused number changes nothing";

    client_.Close();
    // Reappear(5) moves the board to COM5. The registry then lists only COM5, and the client must
    // open the COM5 device path.
    ASSERT_EQ(0, board_->Reappear(5));
    EXPECT_EQ(5, board_->ComNumber());
    EXPECT_EQ(std::vector<std::string>{"COM5"}, registry.ListPorts());
    EXPECT_NE(std::string::npos, registry.QueryDevice("COM5").find("/devices/USBSER005"));
    ASSERT_EQ(0, client_.Open(ComDevicePath(dir_.Path(), 5)));
    EXPECT_TRUE(client_.Exchange(Request(proto::kSTAT)).has_value());

    client_.Close();
    // A later Reappear with no number keeps COM5. Stop then removes that name and leaves the
    // devices directory empty.
    ASSERT_EQ(0, board_->Reappear());
    EXPECT_EQ(std::vector<std::string>{"COM5"}, registry.ListPorts());
    board_->Stop();
    EXPECT_TRUE(registry.ListPorts().empty()) << "the new name goes with the board";
    EXPECT_TRUE(std::filesystem::is_empty(dir_.Path() + "/devices"));
}

// The reference frame is one STAT request, encoded once. Each case sends its own leading bytes
// followed by that frame, and the STAT must still get a full reply.
TEST_F(BoardLinksTest, FramingErrorsAreCountedAndTheNextFrameIsServed) {
    StartBoard();
    Bytes statFrame;
    const Bytes stat = Request(proto::kSTAT);
    framing::Encode(stat.data(), stat.size(), statFrame);

    const struct {
        const char* name;
        Bytes bytes;
        uint64_t badFrames;
    } cases[] = {
        {"noise before a frame", {0x00, 0xFF, 0x03, framing::DLE, 0x41}, 0},
        {"bad stuffing", {framing::DLE, framing::STX, 'S', framing::DLE, 0x55}, 1},
        // The frame's own DLE STX arrives inside the unfinished packet.
        {"restart inside a frame", {framing::DLE, framing::STX, 'E', 'N'}, 1},
    };
    // badFrames only grows across cases, so the expected value is a running sum: 0 after the
    // noise, 1 after the bad stuffing, 2 after the restarted frame.
    uint64_t expectedBad = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        bytes.insert(bytes.end(), statFrame.begin(), statFrame.end());
        ASSERT_TRUE(client_.SendRaw(bytes));
        const auto reply = client_.Receive(kReplyWaitMs);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(proto::kStatReplySize, reply->size());
        expectedBad += c.badFrames;
        EXPECT_EQ(expectedBad, board_->GetCounters().badFrames);
    }
}

TEST_F(BoardLinksTest, OversizedFramesAreCutAndCounted) {
    StartBoard();
    // 2000 bytes of 0x10, doubled on the wire: the board keeps 264 of them.
    Bytes big = Request(proto::kSTAT, 0, 2000);
    // Every byte from offset 4 on, past the request code, becomes DLE, so each is stuffed on the
    // wire.
    std::fill(big.begin() + 4, big.end(), framing::DLE);
    const auto reply = client_.Exchange(big);
    ASSERT_TRUE(reply.has_value());
    // The board answers the cut packet with a bad-size status and counts it once. The following
    // STAT is served and leaves the counter at 1, so the long frame's tail was not counted again.
    EXPECT_EQ(proto::PKT_BAD_SIZE, StatusOf(*reply));
    EXPECT_EQ(1u, board_->GetCounters().oversized);
    EXPECT_EQ(proto::kStatReplySize, client_.Exchange(Request(proto::kSTAT))->size());
    EXPECT_EQ(1u, board_->GetCounters().oversized);
}

TEST_F(BoardLinksTest, DeviceMessagesReachEveryOpenLink) {
    StartBoard();
    uint16_t port = 0;
    // Port 0 lets the board pick a free TCP port, which it writes back through the pointer.
    ASSERT_EQ(0, board_->StartTcp(0, &port));
    TcpClient tcp;
    ASSERT_EQ(0, tcp.Connect(port));
    ASSERT_TRUE(tcp.Exchange(Request(proto::kSTAT)).has_value()); // the connection is served

    // One device message must reach both the serial client and the TCP connection and be counted
    // once. Each copy starts with the code "MSG " and carries the text as a terminated string from
    // byte 8.
    ASSERT_EQ(0, board_->SendDeviceMessage("spindle fault"));
    for (Client* c : {static_cast<Client*>(&client_), static_cast<Client*>(&tcp)}) {
        const auto m = c->Receive(kReplyWaitMs);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ("MSG ", CodeText(*m));
        EXPECT_STREQ("spindle fault", reinterpret_cast<const char*>(m->data() + 8));
    }
    EXPECT_EQ(1u, board_->GetCounters().deviceMessages);

    // ClosePort shuts the serial and TCP links alike, so a device message then finds no link and
    // returns ENOTCONN.
    ASSERT_EQ(0, board_->ClosePort());
    EXPECT_EQ(ENOTCONN, board_->SendDeviceMessage("nobody hears this"));
}

TEST_F(BoardLinksTest, TcpPortClosesAndListensAgainOnTheSamePort) {
    BoardConfig config;
    config.comDirectory = dir_.Path();
    // A board with TCP only. ClosePort drops the open connection and stops listening, so a new
    // connect fails; Reappear later listens again on the same port number.
    BoardSim board(config);
    uint16_t port = 0;
    ASSERT_EQ(0, board.StartTcp(0, &port));
    {
        TcpClient tcp;
        ASSERT_EQ(0, tcp.Connect(port));
        ASSERT_TRUE(tcp.Exchange(Request(proto::kSTAT)).has_value());
        ASSERT_EQ(0, board.ClosePort());
        EXPECT_FALSE(tcp.Receive(kReplyWaitMs).has_value()) << "connection closed";
        TcpClient refused;
        EXPECT_NE(0, refused.Connect(port));
    }
    ASSERT_EQ(0, board.Reappear());
    EXPECT_EQ(port, board.TcpPort());
    TcpClient again;
    ASSERT_EQ(0, again.Connect(port));
    EXPECT_TRUE(again.Exchange(Request(proto::kSTAT)).has_value());
}

// Two boards in one process, each served by its own thread and driven by a
// thread of its own.
TEST(BoardLinksConcurrencyTest, TwoBoardsOnCom3AndCom5AnswerEachForItself) {
    TempDir dir;
    // Each side has its own COM number, model, serial and board. good counts the rounds in which
    // every check matched, and it is atomic because that side's thread writes it.
    struct Side {
        int com;
        int type;
        std::string serial;
        std::unique_ptr<BoardSim> board;
        std::atomic<int> good{0};
    } sides[2] = {{3, 3, "SER-THREE", nullptr}, {5, 7, "SER-FIVE", nullptr}};
    for (Side& s : sides) {
        BoardConfig config;
        config.comDirectory = dir.Path();
        config.deviceType = s.type;
        config.serialNumber = s.serial;
        s.board = std::make_unique<BoardSim>(config);
        ASSERT_EQ(0, s.board->StartSerial(s.com));
        // Setting the inputs to the COM number lets the STAT word at offset 4 show which board
        // answered, 3 or 5.
        s.board->SetInputs(uint32_t(s.com));
    }
    EXPECT_EQ((std::vector<std::string>{"COM3", "COM5"}),
              platform::ComNameRegistry(dir.Path()).ListPorts());

    constexpr int kRounds = 100;
    std::vector<std::thread> threads;
    for (Side& s : sides) {
        // Each thread opens its own client on its side's port. A failed open or exchange ends the
        // thread early, leaving good short of kRounds so the check below fails.
        threads.emplace_back([&s, &dir] {
            SerialClient client;
            if (client.Open(ComDevicePath(dir.Path(), s.com)) != 0)
                return;
            for (int i = 0; i < kRounds; ++i) {
                const auto info = client.Exchange(InfoRequest());
                const auto stat = client.Exchange(Request(proto::kSTAT));
                if (!info || !stat || info->size() != proto::kInfoReplySize)
                    return;
                const char* serial =
                    reinterpret_cast<const char*>(info->data() + proto::info::kSerial);
                // The serial is compared as a C string read straight from the INFO reply, which
                // relies on it being terminated within its field.
                if ((*info)[proto::info::kDeviceType] == s.type && s.serial == serial &&
                    proto::GetU32(stat->data() + 4) == uint32_t(s.com))
                    ++s.good;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (Side& s : sides) {
        EXPECT_EQ(kRounds, s.good.load()) << "COM" << s.com;
        // Each round sends one INFO and one STAT, so each board must have sent exactly 2 * kRounds
        // = 200 replies.
        EXPECT_EQ(uint64_t(2 * kRounds), s.board->GetCounters().replies);
    }
}

// State moved by a test thread while the board answers a client.
TEST(BoardStateConcurrencyTest, StateChangesWhileServingAreSeenWhole) {
    TempDir dir;
    BoardConfig config;
    config.comDirectory = dir.Path();
    BoardSim board(config);
    ASSERT_EQ(0, board.StartSerial(4));
    std::atomic<bool> done{false};
    // The mover keeps setting all four positions to one shared value, and adds and clears a fault
    // each time. A STAT built while a position update was half done would therefore show positions
    // that differ.
    std::thread mover([&] {
        for (int32_t i = 0; !done; ++i) {
            board.SetPositions({i, i, i, i});
            board.InjectFault(boardsim::FaultSpec{boardsim::FaultKind::Corrupt, 0, 1000000, 0, {}});
            board.ClearFaults();
        }
    });
    SerialClient client;
    ASSERT_EQ(0, client.Open(ComDevicePath(dir.Path(), 4)));
    int whole = 0;
    for (int i = 0; i < 200; ++i) {
        const auto s = client.Exchange(Request(proto::kSTAT));
        if (!s || s->size() != proto::kStatReplySize)
            break;
        // Offsets 8 and 20 hold positions 0 and 3 (8 + 4 * 3 = 20), and they must match in all 200
        // replies. A missing or short reply stops the loop, so the count falls short.
        const int32_t p0 = proto::GetI32(s->data() + 8);
        const int32_t p3 = proto::GetI32(s->data() + 20);
        whole += p0 == p3 ? 1 : 0;
    }
    done = true;
    mover.join();
    EXPECT_EQ(200, whole) << "positions are set and read as one";
}

} // namespace
} // namespace boardtest
