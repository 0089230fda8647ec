// Direction inference over sequences of records as the host logs them: the
// size decides where only one side has it, the order of the exchange where
// both have it, and "?" where the log cannot tell.
#include <gtest/gtest.h>

#include "Direction.h"
#include "LogBytes.h"

using namespace packetlog;
using pltest::Bytes;
using pltest::Packet;

namespace {

// Feeds each case's packets, in order, to one DirectionInference and compares the marks it returns
// with the expected string, one character per record: '>' for a request, '<' for a reply, '?'
// where it cannot tell. A step pairs the logged bytes with the seconds since the record before it,
// 0.001 unless a case sets it, so only the cases about a reply that never came change the timing.
// The inference carries state from one Next call to the next, which is why every case is a
// sequence rather than a single packet.
struct Step {
    Bytes packet;
    double secondsBefore = 0.001;
};

// A new inference per call keeps an exchange left open by one case from deciding the marks of the
// next.
std::string Marks(const std::vector<Step>& steps) {
    DirectionInference inference;
    std::string marks;
    for (const Step& step : steps)
        marks += DirectionMark(
            inference.Next(step.packet.data(), step.packet.size(), step.secondsBefore));
    return marks;
}

// A zeroed packet of this size whose first bytes are the code; a size below 4 keeps only that many
// code bytes, as with the 2-byte "ST".
Bytes P(const char* code, size_t size) {
    return Packet(code, size);
}

} // namespace

TEST(PacketDirection, SizesAndExchanges) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* marks;
    };
    // The timing cases bound the wait: after 2.0 seconds an 8-byte ENAB is still taken as the
    // reply, after 2.5 it starts a new request, and the ENAB 0.001 seconds after that is then its
    // reply.
    const Case cases[] = {
        {"OUTP and its ACK", {{P("OUTP", 12)}, {P("OUTP", 8)}}, "><"},
        {"STAT, a device message, the reply",
         {{P("STAT", 8)}, {P("MSG ", 20)}, {P("STAT", 88)}},
         "><<"},
        {"STAT answered by older firmware", {{P("STAT", 8)}, {P("STAT", 68)}}, "><"},
        {"STAT refused with an 8-byte status", {{P("STAT", 8)}, {P("STAT", 8)}}, "><"},
        {"requests and responses of other sizes",
         {{P("INFO", 76)},
          {P("INFO", 160)},
          {P("ECHO", 12)},
          {P("ECHO", 16)},
          {P("EMSG", 4)},
          {P("EMSG", 128)},
          {P("PLAT", 4)},
          {P("PLAT", 28)}},
         "><><><><"},
        {"a response refused with an ACK", {{P("INFO", 76)}, {P("INFO", 8)}}, "><"},
        {"commands answered by an ACK",
         {{P("MOVE", 48)},
          {P("MOVE", 8)},
          {P("MOVE", 488)},
          {P("SPOS", 24)},
          {P("HOME", 52)},
          {P("PROB", 12)},
          {P("SPND", 12)},
          {P("CFG ", 76)},
          {P("MAP ", 180)},
          {P("MAP ", 8)}},
         "><>>>>>>><"},
        // 8-byte requests with 8-byte ACKs: the order decides.
        {"ENAB and its ACK, twice",
         {{P("ENAB", 8)}, {P("ENAB", 8)}, {P("ENAB", 8)}, {P("ENAB", 8)}},
         "><><"},
        {"MOVE, STOP, EPOS, BOOT exchanges",
         {{P("MOVE", 48)},
          {P("MOVE", 8)},
          {P("STOP", 8)},
          {P("STOP", 8)},
          {P("EPOS", 8)},
          {P("EPOS", 8)},
          {P("BOOT", 8)},
          {P("BOOT", 8)}},
         "><><><><"},
        {"an ENAB whose reply never came: the next one after the wait is a request",
         {{P("ENAB", 8)}, {P("ENAB", 8), 2.5}, {P("ENAB", 8), 0.001}},
         ">><"},
        {"a reply just inside the wait", {{P("ENAB", 8)}, {P("ENAB", 8), 2.0}}, "><"},
        {"a stray ACK of another command inside an exchange is received",
         {{P("STAT", 8)}, {P("OUTP", 8)}, {P("STAT", 88)}},
         "><<"},
        {"an 8-byte ENAB while an OUTP exchange is open cannot be told",
         {{P("OUTP", 12)}, {P("ENAB", 8)}, {P("OUTP", 8)}, {P("ENAB", 8)}, {P("ENAB", 8)}},
         ">?<><"},
        {"a new request takes the place of an exchange that got no reply",
         {{P("OUTP", 12)}, {P("SPOS", 24)}, {P("SPOS", 8)}, {P("ENAB", 8)}},
         ">><>"},
        {"a reply with no request before it is still a reply by its size",
         {{P("STAT", 88)}, {P("OUTP", 8)}},
         "<<"},
        {"unknown code, short packet, sizes no side has",
         {{P("QQQQ", 8)}, {P("ST", 2)}, {P("OUTP", 20)}, {P("MOVE", 50)}, {P("MOVE", 528)}},
         "?????"},
        {"a firmware block and its data reply", {{P("PROG", 264)}, {P("PROG", 264)}}, "><"},
    };
    // Every case runs even when an earlier one fails, and the message names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(Marks(c.steps), c.marks) << c.what;
}
