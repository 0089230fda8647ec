// The motion queue in real time over the real links: a streamed run ends
// exactly at its step sums and every status on the way is one consistent
// instant, an underrun over the link, CFG stored byte for byte, and the
// execution record and motion words of the control channel. The checks
// wait for the queue to drain and then compare exact totals, never times.
#include "BoardTransport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "ControlExecutor.h"
#include "MotionRequests.h"

namespace boardtest {
namespace {

// Generous: the queue drains in well under a second, even on a loaded machine.
constexpr auto kDrainWait = std::chrono::seconds(20);

class BoardMotionTest : public TransportFixture {
protected:
    Stat AskStat() { return ParseStat(Ask(Request(proto::kSTAT))); }
    // Asks for the status until the board reports itself stopped; each
    // status seen goes through `each` first.
    Stat WaitStopped(const std::function<void(const Stat&)>& each = {}) {
        const auto deadline = std::chrono::steady_clock::now() + kDrainWait;
        for (;;) {
            const Stat s = AskStat();
            // `each` runs before the stop check, so the final stopped status is checked by the
            // caller's lambda as well.
            if (each)
                each(s);
            // After the deadline the last status is returned even if the board has not stopped, so
            // callers must still assert `stopped()` themselves.
            if (s.stopped() || std::chrono::steady_clock::now() > deadline)
                return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_P(BoardMotionTest, AStreamedRunEndsExactlyAtItsStepSums) {
    StartOn();
    ASSERT_EQ(0, StatusOf(Ask(EnableRequest(true))));
    // SPOS sets the starting position of every motor whose flag in the second array is set; here
    // all four are set, so the prefix sums start from these values.
    const std::array<int32_t, 4> start{1000, -1000, 0, 7};
    ASSERT_EQ(0, StatusOf(Ask(SposRequest(start, {1, 1, 1, 1}))));

    constexpr int kEntries = 240;
    std::vector<Entry> entries;
    // prefix[k]: the positions after the first k entries.
    std::vector<std::array<int64_t, 4>> prefix(1, {start[0], start[1], start[2], start[3]});
    for (int k = 0; k < kEntries; ++k) {
        entries.push_back(Segment(1 + k, 500 + k, {k % 5, -(k % 7), k % 2 ? 3 : -3, 1}));
        // Sums are kept in 64 bits and narrowed only when compared with the board's 32-bit
        // positions.
        std::array<int64_t, 4> next = prefix.back();
        for (size_t m = 0; m < 4; ++m)
            next[m] += entries.back().d[m];
        prefix.push_back(next);
    }
    for (size_t at = 0; at < entries.size(); at += 12) {
        const std::vector<Entry> packet(entries.begin() + long(at),
                                        entries.begin() + long(at + 12));
        ASSERT_EQ(0, StatusOf(Ask(MoveRequest(packet)))) << "packet at " << at;
    }
    // The stream ends with a stop, so the queue runs dry without the underrun that the next test
    // provokes.
    ASSERT_EQ(0, StatusOf(Ask(StopRequest())));

    // Everything is queued: what is no longer queued has been executed, and
    // the positions, move id and line are those of exactly that many.
    int looks = 0;
    const Stat last = WaitStopped([&](const Stat& s) {
        // All 240 entries were queued before the first poll, so the entries that have left a
        // 1024-entry queue have been executed; for example, 1000 free means 24 are still queued
        // and 216 have run.
        const int executed = kEntries - (1024 - s.freeEntries);
        ASSERT_GE(executed, 0);
        ASSERT_LE(executed, kEntries);
        for (size_t m = 0; m < 4; ++m)
            ASSERT_EQ(int32_t(prefix[size_t(executed)][m]), s.pos[m])
                << "motor " << m << " after " << executed << " entries";
        // Until the first entry runs, move id and line still hold their values from before the
        // run, so they are checked only afterwards.
        if (executed > 0) {
            ASSERT_EQ(executed, s.moveId);
            ASSERT_EQ(500 + executed - 1, s.line);
        }
        ++looks;
    });
    ASSERT_TRUE(last.stopped());
    EXPECT_EQ(1024, last.freeEntries);
    const boardsim::MotionCounters c = board_->GetMotionCounters();
    EXPECT_EQ(uint64_t(kEntries), c.executed);
    EXPECT_EQ(20u, c.movesAccepted);
    EXPECT_EQ(0u, c.movesRefused);
    EXPECT_EQ(0, c.queueDepth);
    // At least one status must have gone through the lambda, so the per-instant checks cannot pass
    // by never running.
    EXPECT_GT(looks, 0);
}

TEST_P(BoardMotionTest, AnUnderrunRampsDownAndIsReportedOverTheLink) {
    StartOn();
    // The four CFG values become the per-motor accelerations (see the next test); motor 2 gets 0
    // and so has no ramp.
    ASSERT_EQ(0, StatusOf(Ask(CfgRequest({2000000, 3000000, 0, 300000}))));
    ASSERT_EQ(0, StatusOf(Ask(EnableRequest(true))));
    std::vector<Entry> entries;
    for (int k = 1; k <= 12; ++k)
        entries.push_back(Segment(k, k, {10, -7, 50, 1}));
    // No stop follows these entries, so the queue runs empty while moving, and that empty queue is
    // the underrun.
    ASSERT_EQ(0, StatusOf(Ask(MoveRequest(entries))));

    const Stat s = WaitStopped();
    ASSERT_TRUE(s.stopped());
    // 12 samples, then the ramp: 8+6+4+2, -4-1, none, 0.7+0.4+0.1.
    EXPECT_EQ((std::array<int32_t, 4>{140, -89, 600, 13}), s.pos);
    EXPECT_EQ(7u, s.sysError);
    const Bytes text = Ask(Request(proto::kEMSG, 0, 4));
    // The EMSG reply is 128 bytes, with the message text starting at offset 8.
    ASSERT_EQ(128u, text.size());
    EXPECT_STREQ("Motion queue underrun after move 12",
                 reinterpret_cast<const char*>(text.data() + 8));
    EXPECT_EQ(1u, board_->GetMotionCounters().underruns);
}

TEST_P(BoardMotionTest, ConfigurationIsKeptByteForByte) {
    StartOn();
    // Before any CFG, nothing is kept and the status words say `cfg=none`.
    EXPECT_FALSE(board_->LastCfg().received);
    EXPECT_NE(std::string::npos, boardsim::StatusWords(*board_).find(" cfg=none "));

    const Bytes cfg = CfgRequest({1000, -5, 0, 2000000000});
    const Bytes ack = Ask(cfg);
    EXPECT_EQ("CFG ", CodeText(ack));
    EXPECT_EQ(0, StatusOf(ack));
    const boardsim::BoardCfgView kept = board_->LastCfg();
    ASSERT_TRUE(kept.received);
    // The whole request packet, header included, is kept exactly as it was sent.
    EXPECT_TRUE(std::equal(cfg.begin(), cfg.end(), kept.bytes.begin(), kept.bytes.end()));
    EXPECT_EQ((std::array<int32_t, 4>{1000, -5, 0, 2000000000}), board_->Accelerations());

    const std::string words = boardsim::StatusWords(*board_);
    std::string hex;
    // Each byte becomes two lowercase hex digits, matching how the status words print the kept
    // CFG.
    for (uint8_t b : cfg) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_NE(std::string::npos, words.find(" cfg=" + hex + " ")) << words;
    EXPECT_NE(std::string::npos, words.find(" accel0=1000 accel1=-5 accel2=0 accel3=2000000000"))
        << words;
}

// Each test runs once over the pty and once over TCP, with names ending in Pty or Tcp.
INSTANTIATE_TEST_SUITE_P(Transports, BoardMotionTest,
                         ::testing::Values(Transport::Serial, Transport::Tcp), TransportName);

// No transport parameter is used here; requests go over the serial client and control lines go
// straight to the handler in-process.
class BoardMotionControlTest : public BoardFixture {
protected:
    std::string Control(const std::string& line) {
        return boardsim::HandleControlLine(*board_, line, nullptr);
    }
};

// A file that cannot be opened yields an empty vector, because the first getline fails.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(BoardMotionControlTest, ARunIsRecordedAndShowsInTheStatusWords) {
    StartBoard();
    const std::string path = dir_.Path() + "/run.txt";
    EXPECT_EQ("ok recording to " + path, Control("record " + path));
    EXPECT_EQ(0, StatusOf(*client_.Exchange(EnableRequest(true))));
    // Only motor 3 is flagged, so only it starts at -50, and the record gets a single spos line
    // for it.
    EXPECT_EQ(0, StatusOf(*client_.Exchange(SposRequest({0, 0, 0, -50}, {0, 0, 0, 1}))));
    std::vector<Entry> entries;
    for (int k = 1; k <= 12; ++k)
        entries.push_back(Segment(k, 20 + k, {k, 0, -k, 2}));
    EXPECT_EQ(0, StatusOf(*client_.Exchange(MoveRequest(entries))));
    // This MOVE, built with a second argument of 2, is refused with status 3 and queues nothing;
    // it appears as moverefused=1 while moves stays 1.
    EXPECT_EQ(3, StatusOf(*client_.Exchange(MoveRequest({Segment(1, 1, {1, 0, 0, 0})}, 2))));
    EXPECT_EQ(0, StatusOf(*client_.Exchange(StopRequest())));
    const auto deadline = std::chrono::steady_clock::now() + kDrainWait;
    // The device state is polled directly instead of through STAT, so the only requests counted
    // are those above.
    while (!board_->DeviceStopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(board_->DeviceStopped());

    const std::string words = Control("status");
    // minfree=1012 is 1024 less the 12 entries queued at once.
    for (const char* word :
         {" move=2 stop=1 spos=1 cfgs=0 pos0=78 pos1=0 pos2=-78 pos3=-26 queue=0 free=1024 "
          "stopped=1 threading=0 moveid=12 "
          "line=32 ",
          " executed=12 moves=1 moverefused=1 underruns=0 minfree=1012 ", " recording=1"})
        EXPECT_NE(std::string::npos, words.find(word)) << word << " in " << words;
    EXPECT_EQ("ok record off", Control("record off"));
    EXPECT_NE(std::string::npos, Control("status").find(" recording=0"));

    const std::vector<std::string> lines = Lines(path);
    // The 15 lines are the header, the spos note, 12 samples and the stop note.
    ASSERT_EQ(15u, lines.size());
    EXPECT_EQ("ms\tmoveId\tline\td0\td1\td2\td3\tp0\tp1\tp2\tp3", lines[0]);
    EXPECT_EQ("# spos m=3 -50", lines[1]);
    int firstMs = 0;
    // Only the first timestamp varies between runs; each later sample is exactly one millisecond
    // after the one before.
    ASSERT_EQ(1, std::sscanf(lines[2].c_str(), "%d", &firstMs));
    EXPECT_GE(firstMs, 1);
    int32_t p0 = 0;
    for (int k = 1; k <= 12; ++k) {
        p0 += k;
        char expected[128];
        // Columns are the time, move id, line, the four deltas and the four positions after the
        // entry.
        std::snprintf(expected, sizeof expected, "%d\t%d\t%d\t%d\t0\t%d\t2\t%d\t0\t%d\t%d",
                      firstMs + k - 1, k, 20 + k, k, -k, p0, -p0, -50 + 2 * k);
        EXPECT_EQ(expected, lines[size_t(k + 1)]) << "sample " << k;
    }
    EXPECT_EQ("# stop", lines[14]);
}

TEST_F(BoardMotionControlTest, ARecordThatCannotBeWrittenIsRefused) {
    StartBoard();
    const std::string reply = Control("record " + dir_.Path() + "/no/such/folder/run.txt");
    // `rfind(x, 0) == 0` tests that the reply starts with "error ".
    EXPECT_EQ(0u, reply.rfind("error ", 0)) << reply;
    EXPECT_NE(std::string::npos, reply.find("No such file"));
    EXPECT_NE(std::string::npos, Control("status").find(" recording=0"));
    EXPECT_EQ("ok record off", Control("record off")) << "ending no record is harmless";
}

} // namespace
} // namespace boardtest
