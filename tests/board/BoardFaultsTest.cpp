// Fault injection: each kind spoils exactly the replies it was asked for and
// is used up afterwards; one-in-K plans keep their rhythm; delays keep the
// order of replies; silence answers nothing. Plus the plan's own rules.
#include "BoardTransport.h"

#include <cerrno>
#include <chrono>
#include <functional>

#include "FaultPlan.h"

namespace boardtest {
namespace {

using boardsim::FaultKind;
using boardsim::FaultSpec;
using Packets = std::vector<Bytes>;

// Count defaults to 1 and param to 0; a count of 0 is accepted only with oneIn set, as
// FaultPlanTest shows.
FaultSpec Fault(FaultKind kind, int count = 1, int param = 0, std::string text = {}) {
    FaultSpec s;
    s.kind = kind;
    s.count = count;
    s.param = param;
    s.text = std::move(text);
    return s;
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}

// check receives every packet that came before the link went quiet.
struct FaultCase {
    const char* name;
    FaultSpec fault;
    Bytes request;
    std::function<void(const Packets&)> check;
};

std::vector<FaultCase> FaultCases() {
    return {
        {"drop", Fault(FaultKind::Drop), Request(proto::kSTAT),
         [](const Packets& p) { EXPECT_TRUE(p.empty()); }},
        {"corrupt a response", Fault(FaultKind::Corrupt), EchoRequest(5, 100),
         [](const Packets& p) {
             ASSERT_EQ(1u, p.size());
             ASSERT_EQ(proto::kEchoReplySize, p[0].size());
             EXPECT_EQ("ECHO", CodeText(p[0]));
             EXPECT_EQ(0, StatusOf(p[0])) << "the header stays";
             // Corrupt inverts each payload word but leaves code and status alone: the sent 5 and
             // 100 come back as ~5 and ~100.
             EXPECT_EQ(~5u, proto::GetU32(p[0].data() + 8));
             EXPECT_EQ(~100u, proto::GetU32(p[0].data() + 12));
         }},
        {"corrupt an ack", Fault(FaultKind::Corrupt), OutpRequest(1, 0),
         [](const Packets& p) {
             ASSERT_EQ(1u, p.size());
             EXPECT_EQ("OUTP", CodeText(p[0]));
             // An ack has no payload, so corruption shows as status -1.
             EXPECT_EQ(-1, StatusOf(p[0]));
         }},
        {"truncate a response", Fault(FaultKind::Truncate), Request(proto::kSTAT),
         [](const Packets& p) {
             ASSERT_EQ(1u, p.size());
             // The status reply is cut to half its size, so its code still reads.
             EXPECT_EQ(proto::kStatReplySize / 2, p[0].size());
             EXPECT_EQ("STAT", CodeText(p[0]));
         }},
        {"truncate an ack", Fault(FaultKind::Truncate), Request(proto::kENAB),
         [](const Packets& p) {
             ASSERT_EQ(1u, p.size());
             // A truncated ack keeps only its 4-byte code.
             EXPECT_EQ(4u, p[0].size());
         }},
        {"stale echo", Fault(FaultKind::StaleEcho), EchoRequest(2, 20),
         [](const Packets& p) {
             ASSERT_EQ(2u, p.size());
             // The first packet repeats the reply to the echo sent before the fault, sequence 1
             // and time 10; the current reply follows.
             EXPECT_EQ(1u, proto::GetU32(p[0].data() + 8)) << "the exchange before";
             EXPECT_EQ(10u, proto::GetU32(p[0].data() + 12));
             EXPECT_EQ(2u, proto::GetU32(p[1].data() + 8));
             EXPECT_EQ(20u, proto::GetU32(p[1].data() + 12));
         }},
        {"message before the ack", Fault(FaultKind::MsgBeforeReply, 1, 0, "hello"),
         Request(proto::kENAB, 1),
         [](const Packets& p) {
             ASSERT_EQ(2u, p.size());
             EXPECT_EQ("MSG ", CodeText(p[0]));
             // The message text starts at offset 8, after code and word.
             EXPECT_STREQ("hello", reinterpret_cast<const char*>(p[0].data() + 8));
             EXPECT_EQ("ENAB", CodeText(p[1]));
             EXPECT_EQ(proto::kAckSize, p[1].size());
         }},
        {"runt before the reply", Fault(FaultKind::RuntBeforeReply, 1, 3), Request(proto::kSTAT),
         [](const Packets& p) {
             ASSERT_EQ(2u, p.size());
             // The runt is param bytes long, here 3, and comes before the full reply.
             EXPECT_EQ(3u, p[0].size());
             EXPECT_EQ(proto::kStatReplySize, p[1].size());
         }},
    };
}

class BoardFaultsTest : public BoardFixture {};

TEST_F(BoardFaultsTest, EachFaultSpoilsOneReplyAndIsUsedUp) {
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.name);
        client_.Close();
        // The client is closed before the board goes, and each case gets a fresh board.
        // faultsApplied therefore starts at 0, and no plan from an earlier case survives.
        board_.reset();
        StartBoard();
        // An exchange before, so that a stale echo has something to repeat.
        ASSERT_TRUE(client_.Exchange(EchoRequest(1, 10)).has_value());
        ASSERT_EQ(0, board_->InjectFault(c.fault));
        ASSERT_TRUE(client_.Send(c.request));
        c.check(
            client_.ReceiveUntilQuiet(c.fault.kind == FaultKind::Drop ? kQuietMs : kReplyWaitMs));
        EXPECT_EQ(1u, board_->GetCounters().faultsApplied);

        // A first wait of 0 returns only packets already decoded and queued, such as extras from
        // the same read.
        const Packets after = client_.ReceiveUntilQuiet(0);
        EXPECT_TRUE(after.empty()) << "nothing left over";
        ASSERT_TRUE(client_.Send(c.request));
        const Packets again = client_.ReceiveUntilQuiet();
        ASSERT_EQ(1u, again.size()) << "the fault was used up";
        EXPECT_EQ(CodeText(c.request), CodeText(again[0]));
        // Still 1: the repeated request met no fault.
        EXPECT_EQ(1u, board_->GetCounters().faultsApplied);
    }
}

TEST_F(BoardFaultsTest, DelayedReplyComesLateAndInOrder) {
    StartBoard();
    // Delay holds one reply for param milliseconds, here 500.
    ASSERT_EQ(0, board_->InjectFault(Fault(FaultKind::Delay, 1, 500)));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client_.Send(Request(proto::kSTAT)));
    ASSERT_TRUE(client_.Send(EchoRequest(9, 9)));
    const auto first = client_.Receive(kReplyWaitMs);
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(ElapsedMs(start), 500);
    // The ECHO reply queued behind the delayed STAT must not be sent first.
    EXPECT_EQ("STAT", CodeText(*first)) << "the reply behind must not overtake";
    const auto second = client_.Receive(kReplyWaitMs);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ("ECHO", CodeText(*second));
}

// A link's latency holds every reply exactly that long, a fraction of a
// millisecond included, and is not used up.
TEST_F(BoardFaultsTest, LatencyHoldsEveryReplyExactly) {
    StartBoard();
    // Negative latencies and those above kMaxReplyLatencyUs are refused with EINVAL.
    EXPECT_EQ(EINVAL, board_->SetReplyLatencyUs(-1));
    EXPECT_EQ(EINVAL, board_->SetReplyLatencyUs(boardsim::BoardSim::kMaxReplyLatencyUs + 1));
    // 2.5 ms and 40.5 ms are not whole milliseconds, so rounding up to a millisecond boundary
    // would show.
    for (int64_t us : {int64_t(2500), int64_t(40500)}) {
        SCOPED_TRACE(us);
        ASSERT_EQ(0, board_->SetReplyLatencyUs(us));
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(client_.Send(Request(proto::kSTAT)));
            ASSERT_TRUE(client_.Receive(kReplyWaitMs).has_value());
            const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            EXPECT_GE(took, us);
            // 20 ms of slack for a loaded machine, still well under what rounding up and waiting
            // again would add.
            EXPECT_LT(took, us + 20000) << "never rounded to the next millisecond and more";
        }
    }
    ASSERT_EQ(0, board_->SetReplyLatencyUs(0));
    EXPECT_EQ(0, board_->ReplyLatencyUs());
}

TEST_F(BoardFaultsTest, DropOneInKeepsItsRhythmUntilCleared) {
    StartBoard();
    // A count of 0 with oneIn 3 drops every third reply until cleared.
    FaultSpec fault = Fault(FaultKind::Drop, 0);
    fault.oneIn = 3;
    ASSERT_EQ(0, board_->InjectFault(fault));
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        // Over i = 1 to 7, only the replies at 3 and 6 are dropped, which gives the two applied
        // faults checked below.
        const bool dropped = i % 3 == 0;
        const auto reply =
            client_.Exchange(Request(proto::kSTAT), dropped ? kQuietMs : kReplyWaitMs);
        EXPECT_EQ(!dropped, reply.has_value());
    }
    EXPECT_EQ(2u, board_->GetCounters().faultsApplied);
    board_->ClearFault(FaultKind::Drop);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(client_.Exchange(Request(proto::kSTAT)).has_value());
}

TEST_F(BoardFaultsTest, CountedDropSpoilsExactlyN) {
    StartBoard();
    ASSERT_EQ(0, board_->InjectFault(Fault(FaultKind::Drop, 2)));
    EXPECT_FALSE(client_.Exchange(Request(proto::kSTAT), kQuietMs).has_value());
    EXPECT_FALSE(client_.Exchange(Request(proto::kSTAT), kQuietMs).has_value());
    EXPECT_TRUE(client_.Exchange(Request(proto::kSTAT)).has_value());
    // Three requests arrived even though two replies were dropped.
    EXPECT_EQ(3u, board_->RequestCount(proto::kSTAT)) << "dropped requests were still read";
}

// A plan for one command lets the replies to others through and waits for
// its own (a lost HOME reply while the status poll goes on).
TEST_F(BoardFaultsTest, ADropForOneCommandWaitsForItsRequest) {
    StartBoard();
    FaultSpec fault = Fault(FaultKind::Drop);
    fault.command = proto::Code("OUTP");
    ASSERT_EQ(0, board_->InjectFault(fault));
    // The STAT reply passes because the plan only matches OUTP; the drop is still pending
    // afterwards.
    EXPECT_TRUE(client_.Exchange(Request(proto::kSTAT)).has_value());
    EXPECT_FALSE(client_.Exchange(OutpRequest(1, 0), kQuietMs).has_value());
    EXPECT_TRUE(client_.Exchange(OutpRequest(1, 0)).has_value()) << "used up";
    EXPECT_EQ(1u, board_->GetCounters().faultsApplied);
}

TEST_F(BoardFaultsTest, StaleEchoWaitsForAnEcho) {
    StartBoard();
    ASSERT_EQ(0, board_->InjectFault(Fault(FaultKind::StaleEcho)));
    ASSERT_TRUE(client_.Send(Request(proto::kSTAT)));
    // The stale echo plan waits through a STAT; the next ECHO then brings two packets.
    EXPECT_EQ(1u, client_.ReceiveUntilQuiet().size()) << "a status reply is not an echo";
    ASSERT_TRUE(client_.Send(EchoRequest(4, 4)));
    EXPECT_EQ(2u, client_.ReceiveUntilQuiet().size());
}

TEST_F(BoardFaultsTest, FaultsOfSeveralKindsCombineInOneAnswer) {
    StartBoard();
    // Three kinds at once on one reply. The runt comes first, then the message, then the corrupted
    // reply.
    ASSERT_EQ(0, board_->InjectFault(Fault(FaultKind::RuntBeforeReply)));
    ASSERT_EQ(0, board_->InjectFault(Fault(FaultKind::MsgBeforeReply)));
    ASSERT_EQ(0, board_->InjectFault(Fault(FaultKind::Corrupt)));
    ASSERT_TRUE(client_.Send(OutpRequest(0, 0)));
    const Packets p = client_.ReceiveUntilQuiet();
    ASSERT_EQ(3u, p.size());
    // Param 0 gives the default runt of 7 bytes.
    EXPECT_EQ(7u, p[0].size()) << "runts are 7 bytes unless asked otherwise";
    EXPECT_EQ("MSG ", CodeText(p[1]));
    EXPECT_EQ("OUTP", CodeText(p[2]));
    EXPECT_EQ(-1, StatusOf(p[2]));
    EXPECT_EQ(3u, board_->GetCounters().faultsApplied);
}

TEST_F(BoardFaultsTest, SilentBoardReadsButNeverAnswers) {
    StartBoard();
    board_->SetSilent(true);
    EXPECT_FALSE(client_.Exchange(Request(proto::kSTAT), kQuietMs).has_value());
    EXPECT_FALSE(client_.Exchange(EchoRequest(1, 1), kQuietMs).has_value());
    // A silent board still counts requests, but it counts no replies.
    EXPECT_EQ(2u, board_->GetCounters().requests);
    EXPECT_EQ(0u, board_->GetCounters().replies);
    board_->SetSilent(false);
    EXPECT_TRUE(client_.Exchange(Request(proto::kSTAT)).has_value());
}

// Over TCP nothing marks where a packet ends: the packets of one answer
// must arrive in receives of their own.
class BoardFaultsTcpTest : public TransportFixture {};

// Both transports run this. On TCP the message, the stale echo and the current echo must each come
// in a receive of their own.
TEST_P(BoardFaultsTcpTest, ExtraPacketsArriveSeparately) {
    StartOn();
    ASSERT_TRUE(C().Exchange(EchoRequest(1, 1)).has_value());
    ASSERT_EQ(0, board_->InjectFault(Fault(FaultKind::StaleEcho)));
    ASSERT_EQ(0, board_->InjectFault(Fault(FaultKind::MsgBeforeReply)));
    ASSERT_TRUE(C().Send(EchoRequest(2, 2)));
    const Packets p = C().ReceiveUntilQuiet();
    ASSERT_EQ(3u, p.size());
    EXPECT_EQ("MSG ", CodeText(p[0]));
    EXPECT_EQ(proto::kEchoReplySize, p[1].size());
    EXPECT_EQ(1u, proto::GetU32(p[1].data() + 8));
    EXPECT_EQ(2u, proto::GetU32(p[2].data() + 8));
}

INSTANTIATE_TEST_SUITE_P(Transports, BoardFaultsTcpTest,
                         ::testing::Values(Transport::Serial, Transport::Tcp), TransportName);

TEST(FaultPlanTest, RefusesPlansThatMakeNoSense) {
    struct Case {
        const char* name;
        FaultSpec fault;
        int rc;
    };
    // A count of 0 is valid when oneIn is set; with neither, the plan is refused.
    FaultSpec oneIn = Fault(FaultKind::Drop, 0);
    oneIn.oneIn = 2;
    FaultSpec negativeOneIn = Fault(FaultKind::Drop);
    negativeOneIn.oneIn = -1;
    // The limits shown: a delay above 60000 or below 0 is refused, a runt of 8 bytes is refused,
    // and 0 selects the default runt.
    const Case cases[] = {
        {"count", Fault(FaultKind::Drop, 1), 0},
        {"one in K", oneIn, 0},
        {"neither count nor K", Fault(FaultKind::Drop, 0), EINVAL},
        {"negative count", Fault(FaultKind::Corrupt, -1), EINVAL},
        {"negative K", negativeOneIn, EINVAL},
        {"delay too long", Fault(FaultKind::Delay, 1, 60001), EINVAL},
        {"delay negative", Fault(FaultKind::Delay, 1, -5), EINVAL},
        {"runt too long", Fault(FaultKind::RuntBeforeReply, 1, 8), EINVAL},
        {"runt default length", Fault(FaultKind::RuntBeforeReply, 1, 0), 0},
        {"kind out of range", Fault(FaultKind(99)), EINVAL},
    };
    for (const Case& c : cases) {
        boardsim::FaultPlan plan;
        EXPECT_EQ(c.rc, plan.Set(c.fault)) << c.name;
        // A refused plan must leave nothing active for that kind.
        EXPECT_EQ(c.rc == 0, plan.Active(c.fault.kind)) << c.name << ": only a good plan is kept";
    }
}

TEST(FaultPlanTest, DropLeavesTheOtherPlansForTheNextReply) {
    boardsim::FaultPlan plan;
    ASSERT_EQ(0, plan.Set(Fault(FaultKind::Drop)));
    ASSERT_EQ(0, plan.Set(Fault(FaultKind::Corrupt)));
    // A dropped reply uses up only the drop. The corrupt plan stays for the next reply, and a
    // third Next applies nothing.
    const boardsim::AppliedFaults first = plan.Next(false);
    EXPECT_TRUE(first.drop);
    EXPECT_FALSE(first.corrupt);
    const boardsim::AppliedFaults second = plan.Next(false);
    EXPECT_FALSE(second.drop);
    EXPECT_TRUE(second.corrupt);
    EXPECT_EQ(0, plan.Next(false).count);
}

TEST(FaultPlanTest, DeviceMessageTextIsBoundedAndTerminated) {
    const Bytes m = boardsim::MakeDeviceMessage(std::string(1000, 'm'));
    // An 8-byte header, text cut to kMaxMessageText, and one terminator byte, which fits within
    // the largest packet.
    ASSERT_EQ(8u + boardsim::kMaxMessageText + 1, m.size());
    EXPECT_LE(m.size(), proto::kMaxPacket);
    EXPECT_EQ(0, m.back());
}

} // namespace
} // namespace boardtest
