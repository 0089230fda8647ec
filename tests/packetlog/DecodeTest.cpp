// Decoding one packet per command: bytes placed at the layout's offsets in,
// the line's name and fields out; then packets that cannot be decoded, and
// the time and counter columns.
#include <gtest/gtest.h>

#include "FieldList.h"
#include "FirmwareConstants.h"
#include "LogBytes.h"
#include "RecordLine.h"

using namespace packetlog;
using pltest::Bytes;
using pltest::Packet;

namespace {

// Short names for the three directions given to DecodePacket; several cases show the same bytes
// decoding differently by direction.
constexpr Direction kOut = Direction::Sent;
constexpr Direction kIn = Direction::Received;
constexpr Direction kUnknown = Direction::Unknown;

// One table row. The label is printed on failure, the bytes are decoded with the direction, and
// the expected name and fields text follow. fields is a std::string so rows can build it by
// concatenation.
struct DecodeCase {
    const char* what;
    Bytes packet;
    Direction direction;
    const char* name;
    std::string fields;
};

// Name and fields are checked separately, so a wrong name still reports the fields, and each
// failure names its case.
void ExpectDecodes(const DecodeCase& c) {
    const DecodedPacket decoded = DecodePacket(c.packet.data(), c.packet.size(), c.direction);
    EXPECT_EQ(decoded.name, c.name) << c.what;
    EXPECT_EQ(decoded.fields, c.fields) << c.what;
}

// Offsets 44 to 47 stay zero. The word at 68 is written only when the packet reaches 72 bytes.
// That is why the 88-byte reply shows line=42 and the 68-byte one ends at encoder.
Packet StatReply(size_t size) {
    Packet p("STAT", size);
    // By the expected text: the word at 4 prints as inputs, the four words from 8 as pos, 24 as
    // moveId, 28 as free, and the four bytes from 32 as homing.
    p.U32(4, 0xa5).I32(8, 1).I32(12, -20).I32(16, 300).I32(20, -4000);
    p.I32(24, 77).I32(28, 1000).U8(32, 3).U8(33, 14).U8(34, 15).U8(35, 0);
    p.I32(36, 12).U32(40, 123456).U16(48, 0x2003).U16(50, 0x8001);
    p.U32(52, 512).U32(56, 0x10).F32(60, 1500.5f).I32(64, -7);
    if (size >= 72)
        p.I32(68, 42);
    return p;
}

// The text StatReply decodes to without the word at 68; the 88-byte case appends " line=42".
const std::string kStatFields =
    "inputs=0x000000a5 pos=[1,-20,300,-4000] moveId=77 free=1000 homing=[3,14,15,0] "
    "sysErr=12 (Internal error) time=123456ms flags=0x2003(probe-triggered,probe-done,stopped) "
    "outFlags=0x8001 spindle=512 driven=0x00000010 rpm=1500.5 encoder=-7";

// A 52-byte HOME request with the direction word at 8 set to 1, which prints as plus. Cases
// overwrite single words to reach other outputs. 0 at 8 gives minus, and 7 gives the raw number. A
// word at 40 unlike the one at 12 adds stepsPerInch40. Zeros at 8, 16 and 20 give request=done.
Packet HomeQueued(int32_t motor) {
    Packet p("HOME", 52);
    p.I32(4, motor).I32(8, 1).I32(12, 10160).I32(16, 3).I32(20, 100).I32(24, 1).I32(28, 100);
    p.I32(32, 500).I32(36, 500).I32(40, 10160).I32(44, 508).I32(48, 508);
    return p;
}

} // namespace

TEST(PacketDecode, EachCommandFromItsLayout) {
    // Eight header bytes, then three 40-byte entries, with the count word at 4 matching. The entry
    // at 8 is a segment: id, line, four d, four v. The one at 48 carries -999, with words at 56
    // and 72 printed as on and off. The one at 88 carries -998 and prints as thread-start.
    Packet move("MOVE", 8 + 3 * 40);
    move.U32(4, 3);
    move.I32(8, 5).I32(12, 12).I32(16, 1).I32(20, -2).I32(24, 0).I32(28, 3);
    move.I32(32, 1000).I32(36, -2000).I32(40, 0).I32(44, 3000);
    move.I32(48, -999).U32(56, 0x3).U32(72, 0x4);
    move.I32(88, -998);

    // The four-byte command code here ends in a blank. By the expected text, the bytes from 8, 12,
    // 16 and 20 each give a four-motor list. The bytes from 40 to 43 give the feature flags and
    // spindle settings, and the words and halfwords after them give the timings.
    Packet cfg("CFG ", 76);
    cfg.U8(8, 1).U8(9, 1).U8(10, 2).U8(11, 0);
    cfg.U8(12, 1).U8(17, 1).U8(20, 5).U8(21, 5).U8(22, 5).U8(23, 7);
    cfg.I32(24, 1000).I32(28, 2000).I32(32, 3000).I32(36, -1);
    cfg.U8(40, 0x83).U8(41, 0x80 | 0x10 | 0x2).U8(42, 1).U8(43, 0x10 | 0x8 | 0x1);
    cfg.U32(44, 100).U32(48, 250).U32(52, 350).U32(56, 12500).U32(60, 50);
    cfg.U16(64, 1000).U16(66, 50).U16(68, 20).U16(70, 30).U16(72, 1024);

    // Each role's mask sits at 4 + role*4, and its active-high word is 80 bytes later. A zero high
    // word prints "(low)", and one unlike the mask prints "hi=". The pump masks at 164 and 168
    // pair with high words at 172 and 176.
    Packet map("MAP ", 180);
    map.U32(4, 0x1).U32(84, 0x1);                     // motor 0 ++, active high
    map.U32(4 + 5 * 4, 0x8).U32(84 + 5 * 4, 0x18);    // motor 1 home, odd active-high entry
    map.U32(4 + 12 * 4, 0x2).U32(84 + 12 * 4, 0x2);   // probe
    map.U32(4 + 15 * 4, 0x100);                       // e-stop, active low
    map.U32(4 + 19 * 4, 0x40).U32(84 + 19 * 4, 0x40); // timing, the last role
    map.U32(164, 0x4).U32(172, 0x4).U32(168, 0x20);   // pumps: 1 active high, 2 low

    // Refusals are 8-byte received packets whose word at 4 prints as a status with its text. Text
    // that fills its space with no zero byte prints "(unterminated)".
    const DecodeCase cases[] = {
        {"ENAB enabling, timeout OK", Packet("ENAB", 8).U32(4, 0x4F4B0001), kOut, "ENAB",
         "enable=1 cmd=\"PktTimeout OK\""},
        {"ENAB disabling, comms close", Packet("ENAB", 8).U32(4, 0x434C0000), kOut, "ENAB",
         "enable=0 cmd=\"Comms Close\""},
        {"ENAB with a sub-command not in the list", Packet("ENAB", 8).U32(4, 0x12340001), kOut,
         "ENAB", "enable=1 cmd=0x12340000"},
        {"ENAB refused", Packet("ENAB", 8).I32(4, 20), kIn, "ENAB",
         "status=20 (EStop active, action not allowed)"},
        {"STAT request with the spindle running", Packet("STAT", 8).U32(4, 1), kOut, "STAT",
         "spindleRunning=1"},
        {"STAT reply", StatReply(88), kIn, "STAT", kStatFields + " line=42"},
        {"STAT reply of older firmware", StatReply(68), kIn, "STAT", kStatFields},
        {"STAT refused", Packet("STAT", 8).I32(4, 1), kIn, "STAT", "status=1 (Unknown command)"},
        {"INFO request", Packet("INFO", 76).U32(4, 1).U32(72, 0xdeadbeef), kOut, "INFO",
         "word=1 crc=0xdeadbeef"},
        {"INFO reply",
         Packet("INFO", 160)
             .I32(8, 1)
             .I32(12, 2)
             .I32(16, 3)
             .I32(20, 4)
             .I32(24, 5)
             .I32(28, 6)
             .U8(32, 3)
             .U8(49, 0x20 | 0x0F)
             .Text(76, "ZX123"),
         kIn, "INFO", "status=0 boot=1.2.3 fw=4.5.6 type=3 pcb=2 serial=\"ZX123\""},
        {"INFO reply, serial filling its 20 bytes",
         Packet("INFO", 160).Text(76, std::string(20, 'S')).U8(96, 'X'), kIn, "INFO",
         "status=0 boot=0.0.0 fw=0.0.0 type=0 pcb=0 serial=\"" + std::string(20, 'S') +
             "\"(unterminated)"},
        {"ECHO request", Packet("ECHO", 12).U32(4, 7).U32(8, 1000), kOut, "ECHO",
         "seq=7 time=1000ms"},
        {"ECHO reply", Packet("ECHO", 16).U32(8, 7).U32(12, 1000), kIn, "ECHO",
         "status=0 seq=7 time=1000ms"},
        {"EMSG request", Packet("EMSG", 4), kOut, "EMSG", ""},
        {"EMSG reply", Packet("EMSG", 128).Text(8, "Axis fault"), kIn, "EMSG",
         "status=0 text=\"Axis fault\""},
        {"EMSG reply without a terminator", Packet("EMSG", 128).Text(8, std::string(120, 'A')), kIn,
         "EMSG", "status=0 text=\"" + std::string(120, 'A') + "\"(unterminated)"},
        {"OUTP", Packet("OUTP", 12).U32(4, 0x5).U32(8, 0x1), kOut, "OUTP",
         "outputs=0x00000005 syncMask=0x00000001"},
        {"OUTP ACK", Packet("OUTP", 8), kIn, "OUTP", "status=0"},
        {"BOOT starting the application", Packet("BOOT", 8), kOut, "BOOT",
         "word=0x00000000 (start application)"},
        {"BOOT entering the boot loader", Packet("BOOT", 8).U32(4, proto::kBootEnterLoader), kOut,
         "BOOT", "word=" + HexText(proto::kBootEnterLoader, 8) + " (enter boot loader)"},
        {"BOOT with a word the board does not know", Packet("BOOT", 8).U32(4, 7), kOut, "BOOT",
         "word=0x00000007 (unknown word)"},
        {"PROG block", Packet("PROG", 264).I32(4, 17), kOut, "PROG", "block=17"},
        {"MOVE: a segment, a sync-output marker, a threading marker", move, kOut, "MOVE",
         "entries=3 | id=5 line=12 d=[1,-2,0,3] v=[1000,-2000,0,3000] | sync-out on=0x3 off=0x4 "
         "| thread-start"},
        {"MOVE threading stop", Packet("MOVE", 48).U32(4, 1).I32(8, -997), kOut, "MOVE",
         "entries=1 | thread-stop"},
        {"MOVE whose count is not what it holds", Packet("MOVE", 48).U32(4, 5).I32(8, 9), kOut,
         "MOVE", "entries=5 (packet holds 1) | id=9 line=0 d=[0,0,0,0] v=[0,0,0,0]"},
        {"MOVE refused", Packet("MOVE", 8).I32(4, 6), kIn, "MOVE", "status=6 (Motion queue full)"},
        {"STOP", Packet("STOP", 8), kOut, "STOP", ""},
        {"SPOS for motor 1", Packet("SPOS", 24).I32(8, 500).U8(21, 1), kOut, "SPOS",
         "set=[0,1,0,0] pos=[0,500,0,0]"},
        {"CFG", cfg, kOut, "CFG ",
         "mode=[1,1,2,0] stepPol=[1,0,0,0] dirPol=[0,1,0,0] pulseUs=[5,5,5,7] "
         "accel=[1000,2000,3000,-1] features=0x83(probe-pin15,expanded-inputs,no-motor3-copies) "
         "spPin=2 spRpmSrc=2 spOut=pulse spPol=1 encType=1 encIndex=2 encRev=1 pwmHz=100 "
         "spAccMs=250 spDecMs=350 cpHz=12500 cpOffHz=50 pktTimeoutMs=1000 bumpMs=50 "
         "restartDelayMs=20 restartMs=30 encLines=1024"},
        {"CFG refused", Packet("CFG ", 8).I32(4, 3), kIn, "CFG ", "status=3 (Invalid param)"},
        {"MAP", map, kOut, "MAP ",
         "m0++=0x1 m1home=0x8(hi=0x18) probe=0x2 estop=0x100(low) timing=0x40 cp1=0x4 "
         "cp2=0x20(low)"},
        {"MAP with nothing mapped", Packet("MAP ", 180), kOut, "MAP ", "roles=none"},
        {"device message", Packet("MSG ", 16).Text(8, "boot ok"), kIn, "MSG ", "text=\"boot ok\""},
        {"device message with bytes that are not text",
         Packet("MSG ", 12).U8(8, 0x01).U8(9, '"').U8(10, 0xff).U8(11, 'z'), kIn, "MSG ",
         "text=\"\\x01\\x22\\xffz\"(unterminated)"},
    };
    for (const DecodeCase& c : cases)
        ExpectDecodes(c);
}

// Homing, probe, latch, spindle and encoder, with their refusals.
TEST(PacketDecode, TheMachinePacketsFromTheirLayout) {
    // Shared tail of the queued HOME lines; vel and accel drop out of the done line.
    const std::string homeTail =
        "stepsPerInch=10160 vel=3 accel=100 backOffVel=1 backOffAccel=100 p32=500 p36=500 "
        "backOff=508 clear=508";
    const DecodeCase cases[] = {
        {"HOME queueing a motor towards plus", HomeQueued(2), kOut, "HOME",
         "request=queue motor=2 dir=plus " + homeTail},
        {"HOME queueing a motor towards minus", HomeQueued(0).I32(8, 0), kOut, "HOME",
         "request=queue motor=0 dir=minus " + homeTail},
        {"HOME with a direction that is neither", HomeQueued(1).I32(8, 7), kOut, "HOME",
         "request=queue motor=1 dir=7 " + homeTail},
        {"HOME whose second steps per inch differs", HomeQueued(3).I32(40, 2000), kOut, "HOME",
         "request=queue motor=3 dir=plus stepsPerInch=10160 vel=3 accel=100 backOffVel=1 "
         "backOffAccel=100 p32=500 p36=500 stepsPerInch40=2000 backOff=508 clear=508"},
        {"HOME starting the queue", Packet("HOME", 52).I32(4, -1), kOut, "HOME", "request=start"},
        {"HOME starting, with a field set", Packet("HOME", 52).I32(4, -1).I32(48, 1), kOut, "HOME",
         "request=start (fields after the motor not 0)"},
        {"HOME motor done", HomeQueued(2).I32(8, 0).I32(16, 0).I32(20, 0), kOut, "HOME",
         "request=done motor=2 stepsPerInch=10160 backOffVel=1 backOffAccel=100 p32=500 p36=500 "
         "backOff=508 clear=508"},
        {"HOME refused: on the switch", Packet("HOME", 8).I32(4, 5), kIn, "HOME",
         "status=5 (Motor is on HOME switch)"},
        {"HOME refused: already homing", Packet("HOME", 8).I32(4, 8), kIn, "HOME",
         "status=8 (Motor already homing)"},
        {"HOME refused: no switch", Packet("HOME", 8).I32(4, 4), kIn, "HOME",
         "status=4 (No HOME switch defined)"},
        {"PROB arming", Packet("PROB", 12).U32(4, 1), kOut, "PROB", "probe=arm"},
        {"PROB disarming", Packet("PROB", 12), kOut, "PROB", "probe=disarm"},
        {"PROB with another word and a filled tail", Packet("PROB", 12).U32(4, 2).U32(8, 0x10),
         kOut, "PROB", "probe=2 w8=0x00000010"},
        {"PROB refused: armed already", Packet("PROB", 8).I32(4, 16), kIn, "PROB",
         "status=16 (Probing active, operation not allowed)"},
        {"PROB refused: the probe touches", Packet("PROB", 8).I32(4, 17), kIn, "PROB",
         "status=17 (Probe input active, not allowed)"},
        {"PLAT request", Packet("PLAT", 4), kOut, "PLAT", ""},
        {"PLAT reply",
         Packet("PLAT", 28).U32(8, 0xffffffff).I32(12, 10).I32(16, -20).I32(20, 30).I32(24, -40),
         kIn, "PLAT", "status=0 latch=[10,-20,30,-40]"},
        {"PLAT refused", Packet("PLAT", 8).I32(4, 10), kIn, "PLAT",
         "status=10 (Bootloader running)"},
        {"SPND", Packet("SPND", 12).U32(4, 512).F32(8, 12000.0f), kOut, "SPND",
         "value=512 rpm=12000"},
        {"SPND off", Packet("SPND", 12), kOut, "SPND", "value=0 rpm=0"},
        {"SPND refused: no speed output", Packet("SPND", 8).I32(4, 13), kIn, "SPND",
         "status=13 (No spindle speed device)"},
        {"EPOS", Packet("EPOS", 8).I32(4, -1234), kOut, "EPOS", "count=-1234"},
        {"EPOS refused", Packet("EPOS", 8).I32(4, 9), kIn, "EPOS",
         "status=9 (Requested operation not allowed)"},
    };
    for (const DecodeCase& c : cases)
        ExpectDecodes(c);
}

// At most 32 bytes are listed, then "... (+n)" with the rest: 100 bytes show 4 + 28 and leave +68,
// and 50 bytes leave +18. Command bytes that are not text show as '.', and fewer than 4 bytes name
// the packet "----".
TEST(PacketDecode, PacketsThatCannotBeDecodedShowTheirBytes) {
    Bytes longUnknown(100, 0xEE);
    longUnknown[0] = 'Q';
    longUnknown[1] = 'Q';
    longUnknown[2] = 'Q';
    longUnknown[3] = 'Q';
    // The 28 filler bytes that follow the four 'Q' bytes within the 32 listed.
    const std::string ee28 = [] {
        std::string s;
        for (int i = 0; i < 28; ++i)
            s += " ee";
        return s;
    }();
    // With the direction unknown, an 8-byte packet decodes its word as a request or ACK. A
    // received 12-byte OUTP is refused, because 12 bytes is only a request's size.
    const DecodeCase cases[] = {
        {"unknown command", Packet("ABCD", 8).U32(4, 0x04030201), kUnknown, "ABCD",
         "unknown command: 41 42 43 44 01 02 03 04"},
        {"unknown command, long: the bytes are bounded", longUnknown, kUnknown, "QQQQ",
         "unknown command: 51 51 51 51" + ee28 + " ... (+68)"},
        {"unknown command that is not text", Bytes{0x00, 0x01, 'A', 'B', 0, 0, 0, 0}, kUnknown,
         "..AB", "unknown command: 00 01 41 42 00 00 00 00"},
        {"shorter than a command code", Bytes{'S', 'T', 'A'}, kUnknown, "----",
         "short packet: 53 54 41"},
        {"empty", Bytes{}, kUnknown, "----", "short packet: "},
        {"a known command of a length it never has", Packet("OUTP", 10).U8(4, 9), kUnknown, "OUTP",
         "unexpected length: 4f 55 54 50 09 00 00 00 00 00"},
        {"a MOVE whose length is no whole number of entries", Packet("MOVE", 50), kUnknown, "MOVE",
         "unexpected length: 4d 4f 56 45 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 ... (+18)"},
        {"an 8-byte packet that is a request or an ACK", Packet("ENAB", 8).U32(4, 1), kUnknown,
         "ENAB", "word=0x00000001 (request or ACK)"},
        {"a received packet the size of a request only", Packet("OUTP", 12), kIn, "OUTP",
         "unexpected length: 4f 55 54 50 00 00 00 00 00 00 00 00"},
    };
    for (const DecodeCase& c : cases)
        ExpectDecodes(c);
}

// The second value is milliseconds, the fourth a daylight-saving flag. Local time is UTC less
// minutesWest, plus an hour with the flag: -60 and the flag give 22:13 + 2h = 00:13. A bad
// millisecond value blanks only the milliseconds, while an impossible time or zone blanks all of
// it.
TEST(PacketLine, TimeOfDayIsTheWritersLocalTime) {
    struct Case {
        RecordTime time;
        const char* text;
    };
    // 1700000000 is 22:13:20 UTC.
    const Case cases[] = {
        {{1700000000, 5, 0, 0}, "22:13:20.005"},
        {{1700000000, 999, -60, 0}, "23:13:20.999"},   // an hour east
        {{1700000000, 0, -60, 1}, "00:13:20.000"},     // and daylight saving: next day
        {{1700000000, 0, 300, 0}, "17:13:20.000"},     // five hours west
        {{-1, 0, 0, 0}, "23:59:59.000"},               // before 1970
        {{1700000000, 1000, 0, 0}, "22:13:20.???"},    // milliseconds out of range
        {{int64_t(1) << 62, 0, 0, 0}, "??:??:??.???"}, // no sensible time
        {{1700000000, 0, 30000, 0}, "??:??:??.???"},   // no zone on earth
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeOfDay(c.time), c.text) << c.time.seconds << " " << c.time.minutesWest;
}

// The first counter less the second, scaled by the frequency in ticks per second and rounded: 1499
// ticks at 10^9 per second is 1.499us, giving +1us. A zero frequency, or a delta too large to
// show, prints "+?us".
TEST(PacketLine, CounterDeltaInMicroseconds) {
    EXPECT_EQ(CounterDelta(15012000, 0, 1000000000), "+15012us");
    EXPECT_EQ(CounterDelta(1499, 0, 1000000000), "+1us"); // rounded
    EXPECT_EQ(CounterDelta(0, 2000, 1000000000), "-2us"); // a counter that went back
    EXPECT_EQ(CounterDelta(3, 0, 1000), "+3000us");       // another frequency
    EXPECT_EQ(CounterDelta(5, 0, 0), "+?us");
    EXPECT_EQ(CounterDelta(INT64_MAX, 0, 1), "+?us"); // far beyond any delta
}

// The second argument is the previous counter and the third the frequency, so 1015012000 -
// 1000000000 ticks gives +15012us. The delta is right-aligned and the length padded to three
// places, so both lines keep their columns. With a fifth argument of {true}, the bytes follow as
// hex.
TEST(PacketLine, OneLineWithTimeDirectionCommandLengthAndFields) {
    PacketLogRecord record;
    record.time = {1700000000, 123, 0, 0};
    record.counter = 1015012000;
    record.packet = Packet("STAT", 8);
    EXPECT_EQ(RecordLine(record, 1000000000, 1000000000, kOut, {}),
              "22:13:20.123  +15012us > STAT   8 spindleRunning=0");
    EXPECT_EQ(RecordLine(record, 1000000000, 1000000000, kOut, {true}),
              "22:13:20.123  +15012us > STAT   8 spindleRunning=0 hex: 53 54 41 54 00 00 00 00");
    record.packet = Packet("PLAT", 4);
    // A counter equal to the previous one gives +0us, and a packet with no fields ends the line
    // right after its length.
    EXPECT_EQ(RecordLine(record, 1015012000, 1000000000, kOut, {}),
              "22:13:20.123      +0us > PLAT   4");
}
