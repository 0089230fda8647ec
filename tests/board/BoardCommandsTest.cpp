// The firmware's answers to every command, over the pty and over TCP: sizes
// and statuses, the status record filled from the board's state, the
// stores made by ENAB and OUTP, EMSG and PLAT.
#include "BoardTransport.h"

#include <cstring>

#include "Clock.h"

namespace boardtest {
namespace {

using boardsim::BoardConfig;

// One request, the reply size it must produce, and the status expected at offset 4.
struct ReplyCase {
    const char* name;
    Bytes request;
    size_t replySize;
    int32_t status;
};

// code is four characters plus the terminator; the word is 0 and the rest is zeros up to size.
Bytes Sized(const char (&code)[5], size_t size) {
    return Request(proto::Code(code), 0, size);
}

std::vector<ReplyCase> ReplyCases() {
    // The counters checked in the test below depend on this list. It has two unknown codes,
    // sixteen wrong sizes plus one oversized STAT, and one bad CRC. STAT, INFO and MAP appear
    // three times each.
    return {
        {"enab", Request(proto::kENAB, 1), proto::kAckSize, proto::PKT_OK},
        {"stat", Request(proto::kSTAT), proto::kStatReplySize, 0},
        {"info", InfoRequest(), proto::kInfoReplySize, proto::PKT_OK},
        {"info bad crc", InfoRequest(false), proto::kAckSize, proto::PKT_INVALID_PARAM},
        {"echo", EchoRequest(7, 1000), proto::kEchoReplySize, proto::PKT_OK},
        {"emsg", Sized("EMSG", 4), proto::kEmsgReplySize, proto::PKT_OK},
        {"outp", OutpRequest(0x5, 0x1), proto::kAckSize, proto::PKT_OK},
        {"plat", Sized("PLAT", 4), proto::kPlatReplySize, proto::PKT_OK},
        {"map", Sized("MAP ", proto::kMapSize), proto::kAckSize, proto::PKT_OK},
        {"stop", Sized("STOP", 8), proto::kAckSize, proto::PKT_OK},
        {"spos", Sized("SPOS", 24), proto::kAckSize, proto::PKT_OK},
        {"cfg", Sized("CFG ", 76), proto::kAckSize, proto::PKT_OK},
        // Zeros: motor 0 done (nothing to release), disarm, spindle off.
        {"home", Sized("HOME", 52), proto::kAckSize, proto::PKT_OK},
        {"prob", Sized("PROB", 12), proto::kAckSize, proto::PKT_OK},
        {"spnd", Sized("SPND", 12), proto::kAckSize, proto::PKT_OK},
        {"epos without an encoder", Sized("EPOS", 8), proto::kAckSize, 9},
        {"unknown code", Sized("ZZZZ", 8), proto::kAckSize, proto::PKT_UNKNOWN_COMMAND},
        {"unknown code only", Sized("QQQQ", 4), proto::kAckSize, proto::PKT_UNKNOWN_COMMAND},
        {"enab short", Sized("ENAB", 4), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"stat long", Sized("STAT", 12), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"info short", Sized("INFO", 72), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"echo short", Sized("ECHO", 8), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"emsg with word", Sized("EMSG", 8), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"outp short", Sized("OUTP", 8), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"plat with word", Sized("PLAT", 8), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"map short", Sized("MAP ", proto::kMapSize - 1), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"map long", Sized("MAP ", proto::kMapSize + 4), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"stop long", Sized("STOP", 12), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"spos short", Sized("SPOS", 20), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"cfg long", Sized("CFG ", 80), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"home short", Sized("HOME", 48), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"prob long", Sized("PROB", 16), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"spnd short", Sized("SPND", 8), proto::kAckSize, proto::PKT_BAD_SIZE},
        {"epos long", Sized("EPOS", 12), proto::kAckSize, proto::PKT_BAD_SIZE},
        // Beyond the largest request (a MOVE of 12 entries, 488 bytes).
        {"stat oversized", Sized("STAT", 600), proto::kAckSize, proto::PKT_BAD_SIZE},
    };
}

class BoardCommandsTest : public TransportFixture {};

TEST_P(BoardCommandsTest, EveryCommandAnswersWithItsCodeSizeAndStatus) {
    StartOn();
    for (const ReplyCase& c : ReplyCases()) {
        SCOPED_TRACE(c.name);
        const Bytes reply = Ask(c.request);
        // The size is asserted before the status is read, so a short reply stops the case rather
        // than reading garbage.
        ASSERT_EQ(c.replySize, reply.size());
        EXPECT_EQ(CodeText(c.request), CodeText(reply));
        EXPECT_EQ(c.status, StatusOf(reply));
    }
    const boardsim::Counters n = board_->GetCounters();
    // Every case, error or not, is one request and one reply.
    EXPECT_EQ(ReplyCases().size(), n.requests);
    EXPECT_EQ(ReplyCases().size(), n.replies);
    EXPECT_EQ(2u, n.unknownRequests);
    // Sixteen wrong sizes plus the oversized STAT, which is counted both here and under oversized.
    EXPECT_EQ(17u, n.badSize);
    EXPECT_EQ(1u, n.badCrc);
    EXPECT_EQ(1u, n.oversized);
    EXPECT_EQ(3u, board_->RequestCount(proto::kSTAT));
    EXPECT_EQ(3u, board_->RequestCount(proto::kINFO));
    EXPECT_EQ(3u, board_->RequestCount(proto::kMAP));
    // ZZZZ and QQQQ are the two unknown codes; any unknown code, ABCD included, reads the same
    // shared count.
    EXPECT_EQ(2u, board_->RequestCount(proto::Code("ABCD"))) << "unknown codes share a count";
}

TEST_P(BoardCommandsTest, StatusReportsTheBoardState) {
    StartOn();
    board_->SetInputs(0x80000401u);
    board_->SetPositions({-5, 0, 123456, INT32_MIN});
    board_->SetMoveId(77);
    board_->SetFreeEntries(1000);
    board_->SetHomingStates({1, 2, 3, 255});
    board_->RaiseSystemError(12, "internal");
    board_->SetStatusFlags(proto::stat::kFlagStopped | proto::stat::kFlagProbeDone);
    board_->SetOutputFlags(0x8001);
    board_->SetSpindle(512, 1234.5f);
    board_->SetEncoder(-42);
    board_->SetGcodeLine(31);
    // Bits 0 and 1 belong to the sync markers, which have set none.
    ASSERT_EQ(proto::kAckSize, Ask(OutpRequest(0x00F0000Fu, 0x3)).size());

    // Word 1 here is read back as LastStatWord; the second STAT below sends word 0, which replaces
    // it.
    const Bytes first = Ask(Request(proto::kSTAT, 1));
    ASSERT_EQ(proto::kStatReplySize, first.size());
    const uint8_t* s = first.data();
    namespace st = proto::stat;
    EXPECT_EQ(0x80000401u, proto::GetU32(s + st::kInputs));
    EXPECT_EQ(-5, proto::GetI32(s + st::kPositions));
    // Positions are 4 bytes each, so +8 is the third motor and +12 the fourth.
    EXPECT_EQ(123456, proto::GetI32(s + st::kPositions + 8));
    EXPECT_EQ(INT32_MIN, proto::GetI32(s + st::kPositions + 12));
    EXPECT_EQ(77, proto::GetI32(s + st::kMoveId));
    EXPECT_EQ(1000, proto::GetI32(s + st::kFreeEntries));
    // Homing states are one byte per motor, so 255 reads back as 0xFF.
    EXPECT_EQ(0x03, s[st::kHomingStates + 2]);
    EXPECT_EQ(0xFF, s[st::kHomingStates + 3]);
    EXPECT_EQ(12u, proto::GetU32(s + st::kSysErrorCode));
    EXPECT_EQ(st::kFlagStopped | st::kFlagProbeDone, proto::GetU16(s + st::kFlags));
    EXPECT_EQ(0x8001, proto::GetU16(s + st::kOutputFlags));
    EXPECT_EQ(512u, proto::GetU32(s + st::kSpindleValue));
    EXPECT_EQ(0x00F0000Cu, proto::GetU32(s + st::kOutputsDriven));
    EXPECT_FLOAT_EQ(1234.5f, proto::GetF32(s + st::kSpindleRpm));
    EXPECT_EQ(-42, proto::GetI32(s + st::kEncoder));
    EXPECT_EQ(31, proto::GetI32(s + st::kGcodeLine));
    // Bytes 72 to 87 carry nothing from this state and must stay zero.
    for (size_t i = 72; i < 88; ++i)
        EXPECT_EQ(0, s[i]) << "byte " << i;
    EXPECT_EQ(1u, board_->LastStatWord());

    // The device clock runs in milliseconds.
    const Bytes second = Ask(Request(proto::kSTAT));
    ASSERT_EQ(proto::kStatReplySize, second.size());
    const uint32_t t1 = proto::GetU32(first.data() + st::kDeviceTimeMs);
    const uint32_t t2 = proto::GetU32(second.data() + st::kDeviceTimeMs);
    // Unsigned device milliseconds. Two polls a moment apart must not go backwards or differ by a
    // minute or more.
    EXPECT_LE(t1, t2);
    EXPECT_LT(t2 - t1, 60000u);
    EXPECT_EQ(0u, board_->LastStatWord());
}

TEST_P(BoardCommandsTest, FreshBoardReportsAnEmptyQueue) {
    StartOn();
    const Bytes s = Ask(Request(proto::kSTAT));
    ASSERT_EQ(proto::kStatReplySize, s.size());
    // A fresh board has every motion queue entry free and no system error.
    EXPECT_EQ(proto::kMotionQueueEntries, proto::GetI32(s.data() + proto::stat::kFreeEntries));
    EXPECT_EQ(0u, proto::GetU32(s.data() + proto::stat::kSysErrorCode));
}

TEST_P(BoardCommandsTest, OldFirmwareAnswersStatWith68Bytes) {
    BoardConfig config;
    config.oldFirmware = true;
    StartOn(config);
    board_->SetEncoder(99);
    board_->SetGcodeLine(5);
    const Bytes s = Ask(Request(proto::kSTAT));
    // The shorter old reply still reaches the encoder field; gcode line is not checked.
    ASSERT_EQ(proto::kStatReplyOldSize, s.size());
    EXPECT_EQ(99, proto::GetI32(s.data() + proto::stat::kEncoder));
}

// refusal is set on the board before the request, and enabledAfter is the state expected once the
// reply has come.
struct EnableCase {
    const char* name;
    int32_t refusal;
    uint32_t word;
    int32_t status;
    bool enabledAfter;
};

TEST_P(BoardCommandsTest, EnableStoresTheBitAndSubCommandOrRefuses) {
    StartOn();
    // The cases run in order on one board, so each starts from the state the last one left. For
    // example, the first refusal meets an already disabled board. A disable succeeds even while a
    // refusal is set.
    const EnableCase cases[] = {
        {"enable", 0, 1, proto::PKT_OK, true},
        {"disable, comms close", 0, proto::kEnabCommsClose, proto::PKT_OK, false},
        {"enable refused e-stop", 20, 1 | proto::kEnabPktTimeoutOk, 20, false},
        {"enable refused unconfigured", 21, 1, 21, false},
        {"disable while refusing", 20, proto::kEnabPktTimeoutNotOk, proto::PKT_OK, false},
        {"enable accepted again", 0, 1 | proto::kEnabPktTimeoutOk, proto::PKT_OK, true},
    };
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.name);
        board_->SetEnableRefusal(c.refusal);
        const Bytes ack = Ask(Request(proto::kENAB, c.word));
        ASSERT_EQ(proto::kAckSize, ack.size());
        EXPECT_EQ(c.status, StatusOf(ack));
        EXPECT_EQ(c.enabledAfter, board_->Enabled());
        // The sub-command bits of the word are stored on every case, including refused enables.
        EXPECT_EQ(c.word & proto::kEnabSubCommandMask, board_->LastEnableSubCommand());
    }
}

TEST_P(BoardCommandsTest, OutputsAndSyncMaskAreStored) {
    StartOn();
    ASSERT_EQ(proto::PKT_OK, StatusOf(Ask(OutpRequest(0xDEADBEEFu, 0x00000101u))));
    EXPECT_EQ(0xDEADBEEFu, board_->Outputs());
    EXPECT_EQ(0x00000101u, board_->SyncMask());
}

TEST_P(BoardCommandsTest, ErrorMessageFollowsTheSystemError) {
    StartOn();
    // Offset 8 is the first text byte; 0 there means an empty message.
    EXPECT_EQ(0, Ask(Request(proto::kEMSG, 0, 4))[8]) << "no error, no text";

    const std::string longText(200, 'x');
    board_->RaiseSystemError(19, "axis 2 " + longText);
    const Bytes m = Ask(Request(proto::kEMSG, 0, 4));
    ASSERT_EQ(proto::kEmsgReplySize, m.size());
    const std::string text(reinterpret_cast<const char*>(m.data() + 8));
    // The text field runs from offset 8 to 127. 119 characters end at byte 126, leaving byte 127
    // for the terminator.
    EXPECT_EQ(119u, text.size()) << "cut to the field, terminator kept";
    // rfind with position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(0, text.rfind("axis 2 xx", 0));
    EXPECT_EQ(0, m[127]);

    board_->ClearSystemError();
    const Bytes s = Ask(Request(proto::kSTAT));
    EXPECT_EQ(0u, proto::GetU32(s.data() + proto::stat::kSysErrorCode));
    EXPECT_EQ(0, Ask(Request(proto::kEMSG, 0, 4))[8]);
}

TEST_P(BoardCommandsTest, LatchAndEchoCarryTheirValues) {
    StartOn();
    board_->SetLatch({100, -200, 0x7FFFFFFF, INT32_MIN});
    const Bytes p = Ask(Request(proto::kPLAT, 0, 4));
    ASSERT_EQ(proto::kPlatReplySize, p.size());
    // The word at offset 8 is 0, and the four latched positions follow at 12, 16, 20 and 24.
    EXPECT_EQ(0u, proto::GetU32(p.data() + 8));
    EXPECT_EQ(100, proto::GetI32(p.data() + 12));
    EXPECT_EQ(-200, proto::GetI32(p.data() + 16));
    EXPECT_EQ(0x7FFFFFFF, proto::GetI32(p.data() + 20));
    EXPECT_EQ(INT32_MIN, proto::GetI32(p.data() + 24));

    // 0x10 bytes in the values exercise the byte stuffing on the pty.
    const Bytes e = Ask(EchoRequest(0x10101010u, 0xFFFF1000u));
    ASSERT_EQ(proto::kEchoReplySize, e.size());
    EXPECT_EQ(0x10101010u, proto::GetU32(e.data() + 8));
    EXPECT_EQ(0xFFFF1000u, proto::GetU32(e.data() + 12));
}

TEST_P(BoardCommandsTest, PacketsTooShortForACodeAreCountedNotAnswered) {
    StartOn();
    // Two bytes cannot hold a 4-byte code; the board counts a bad frame and sends nothing back.
    ASSERT_TRUE(C().Send(Bytes{'S', 'T'}));
    EXPECT_FALSE(C().Receive(kQuietMs).has_value());
    EXPECT_EQ(1u, board_->GetCounters().badFrames);
    EXPECT_EQ(proto::kStatReplySize, Ask(Request(proto::kSTAT)).size()) << "still serving";
}

// A reply leaves as soon as the request is handled. A board that held each
// reply to the next millisecond boundary would never answer within the
// millisecond its request was sent in; one that answers at once does so for
// most requests, even on a busy machine.
TEST_P(BoardCommandsTest, RepliesLeaveAtOnceWithoutWaitingForTheNextMillisecond) {
    StartOn();
    constexpr int kExchanges = 200;
    int withinTheMillisecond = 0;
    for (int i = 0; i < kExchanges; ++i) {
        const int64_t sentNs = platform::MonotonicNs();
        const auto reply = C().Exchange(Request(proto::kSTAT));
        const int64_t receivedNs = platform::MonotonicNs();
        ASSERT_TRUE(reply.has_value());
        // The start of the next whole millisecond after sending. A reply sent at 5.3 ms must
        // arrive before 6 ms to count.
        const int64_t nextBoundaryNs = (sentNs / 1000000 + 1) * 1000000;
        withinTheMillisecond += receivedNs < nextBoundaryNs;
    }
    // At least 20 of 200 exchanges must finish inside the millisecond they began in.
    EXPECT_GE(withinTheMillisecond, kExchanges / 10);
}

// Every TEST_P in this suite runs once over the pty and once over TCP.
INSTANTIATE_TEST_SUITE_P(Transports, BoardCommandsTest,
                         ::testing::Values(Transport::Serial, Transport::Tcp), TransportName);

} // namespace
} // namespace boardtest
