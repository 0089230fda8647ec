// The motion queue in the board's firmware on a clock the test turns by
// hand: which MOVE packets are taken, one timed entry per millisecond with
// exact step sums, markers between samples, STOP, disable, underrun and its
// ramp, SPOS, CFG and the execution record, each to the millisecond.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "FirmwareClock.h"

namespace boardtest {
namespace {

// Adds a view of the simulated motion counters to the clock fixture, so a test can check accepted,
// refused, executed and underrun counts right after each request.
class MotionFirmwareTest : public FirmwareClockTest {
protected:
    const boardsim::MotionCounters& Counters() const { return machine_.motion.counters; }
};

std::vector<Entry> Segments(int count, int32_t firstId, std::array<int32_t, 4> d) {
    std::vector<Entry> entries;
    for (int k = 0; k < count; ++k)
        entries.push_back(Segment(firstId + k, 100 + k, d));
    return entries;
}

// The sizes follow an 8-byte head plus 40 bytes per entry: 48 bytes hold one entry and 488 hold
// twelve. Other lengths, and a thirteenth entry, are refused with status 2. A count that disagrees
// with the entries is refused with status 3.
TEST_F(MotionFirmwareTest, MovePacketsAreTakenWholeOrRefusedWithTheirReason) {
    Enable();
    const std::vector<Entry> one = Segments(1, 1, {1, 0, 0, 0});
    const std::vector<Entry> two = Segments(2, 1, {1, 0, 0, 0});
    struct Case {
        const char* name;
        Bytes request;
        int32_t status;
        int queued; // entries added
    };
    const Case cases[] = {
        {"47 bytes", Request(proto::kMOVE, 1, 47), 2, 0},
        {"48 bytes, one entry", MoveRequest(one), 0, 1},
        {"488 bytes, twelve entries", MoveRequest(Segments(12, 1, {1, 0, 0, 0})), 0, 12},
        {"489 bytes", Request(proto::kMOVE, 12, 489), 2, 0},
        {"528 bytes, thirteen entries", MoveRequest(Segments(13, 1, {1, 0, 0, 0})), 2, 0},
        {"68 bytes", Request(proto::kMOVE, 1, 68), 2, 0},
        {"count 0", MoveRequest(one, 0), 3, 0},
        {"count 13 in 48 bytes", MoveRequest(one, 13), 3, 0},
        {"count 2, one entry", MoveRequest(one, 2), 3, 0},
        {"count 1, two entries", MoveRequest(two, 1), 3, 0},
        {"count 0xFFFFFFFF", MoveRequest(one, 0xFFFFFFFFll), 3, 0},
    };
    // Keeps a running total of the entries taken, so each free count is 1024 minus that total;
    // after the two accepted packets it is 1024 - 13 = 1011.
    int depth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes ack = Send(c.request);
        // Every reply, refused or not, is an 8-byte MOVE ack whose status carries the reason.
        ASSERT_EQ(8u, ack.size());
        EXPECT_EQ("MOVE", CodeText(ack));
        EXPECT_EQ(c.status, boardtest::StatusOf(ack));
        depth += c.queued;
        // The clock is read at the same millisecond the packet arrived, so none of the queued
        // entries has executed yet.
        EXPECT_EQ(1024 - depth, StatAt(now_).freeEntries);
    }
    // Only the one-entry and twelve-entry packets were accepted; the other nine cases count as
    // refusals.
    EXPECT_EQ(2u, Counters().movesAccepted);
    EXPECT_EQ(9u, Counters().movesRefused);

    // Not enabled, and e-stop: the same valid packet is refused.
    ASSERT_EQ(0, StatusOf(EnableRequest(false)));
    EXPECT_EQ(9, StatusOf(MoveRequest(one)));
    PressEStop();
    EXPECT_EQ(20, StatusOf(MoveRequest(one)));
    // The disable above emptied the 13 queued entries, so the queue reads as wholly free again.
    // The two refusals after it raise the refused count from 9 to 11.
    EXPECT_EQ(1024, StatAt(now_).freeEntries);
    EXPECT_EQ(11u, Counters().movesRefused);
}

TEST_F(MotionFirmwareTest, AFullQueueRefusesAPacketThatDoesNotFitWhole) {
    Enable();
    // 85 x 12 + 4 = 1024 entries while the clock stands still.
    for (int p = 0; p < 85; ++p)
        ASSERT_EQ(0, StatusOf(MoveRequest(Segments(12, p * 12, {1, 0, 0, 0})))) << p;
    // Packets 0 to 84 used ids 0 to 1019, so this four-entry packet continues at 1020 and fills
    // the last four slots exactly.
    ASSERT_EQ(0, StatusOf(MoveRequest(Segments(4, 1020, {1, 0, 0, 0}))));
    EXPECT_EQ(0, StatAt(kStart).freeEntries);
    // A full queue refuses with status 6, different from a malformed packet.
    EXPECT_EQ(6, StatusOf(MoveRequest(Segments(1, 2000, {1, 0, 0, 0}))));

    // One millisecond frees one entry: two do not fit, one does.
    EXPECT_EQ(1, StatAt(kStart + 1).freeEntries);
    EXPECT_EQ(6, StatusOf(MoveRequest(Segments(2, 2000, {1, 0, 0, 0}))));
    EXPECT_EQ(1, StatAt(kStart + 1).freeEntries) << "nothing of a refused packet is queued";
    EXPECT_EQ(0, StatusOf(MoveRequest(Segments(1, 2000, {1, 0, 0, 0}))));
    // minFree keeps the lowest free count ever seen, which reached 0 above.
    EXPECT_EQ(0, Counters().minFree);
    // Eighty-five twelve-entry packets, the four-entry one and the late single entry make 87
    // accepted.
    EXPECT_EQ(87u, Counters().movesAccepted);
    EXPECT_EQ(2u, Counters().movesRefused);
    // One entry executed and one was added, so the queue is back at 1024.
    EXPECT_EQ(1024u, machine_.motion.queue.Size());
}

TEST_F(MotionFirmwareTest, EachMillisecondExecutesOneEntryWithExactSteps) {
    Enable();
    // Motor 3 starts near the top of the int32 range. Its alternating +37 and -36 never take it
    // past 2147483037, so the narrowed 64-bit expectation stays exact.
    const std::array<int32_t, 4> start{100, -100, 0, 2147483000};
    ASSERT_EQ(0, StatusOf(SposRequest(start, {1, 1, 1, 1})));
    std::vector<Entry> entries;
    for (int k = 0; k < 30; ++k)
        entries.push_back(Segment(200 + k, 40 + k, {k, -2 * k, k % 3 - 1, k % 2 == 0 ? 37 : -36}));
    // All three packets arrive in the same millisecond t0, so entry k executes in millisecond t0 +
    // k + 1.
    const uint32_t t0 = kStart + 7;
    for (size_t at = 0; at < entries.size(); at += 12) {
        const size_t n = std::min<size_t>(12, entries.size() - at);
        // Splits the 30 entries into packets of at most twelve, the per-packet limit: 12, 12 and
        // 6.
        const std::vector<Entry> packet(entries.begin() + long(at), entries.begin() + long(at + n));
        ASSERT_EQ(0, StatusAt(t0, MoveRequest(packet)));
    }
    // After k milliseconds: the first k entries, nothing of the others.
    auto check = [&](int k) {
        SCOPED_TRACE("after " + std::to_string(k) + " ms");
        // The expected sums are kept in 64 bits and narrowed only for the comparison.
        std::array<int64_t, 4> expected{start[0], start[1], start[2], start[3]};
        for (int i = 0; i < k; ++i) {
            for (size_t m = 0; m < 4; ++m)
                expected[m] += entries[size_t(i)].d[m];
        }
        const Stat s = StatAt(t0 + uint32_t(k));
        for (size_t m = 0; m < 4; ++m)
            EXPECT_EQ(int32_t(expected[m]), s.pos[m]) << "motor " << m;
        EXPECT_EQ(1024 - (30 - k), s.freeEntries);
        if (k > 0) {
            // moveId and line report the last executed entry; after k ms that is entry k - 1, with
            // id 200 + k - 1.
            EXPECT_EQ(200 + k - 1, s.moveId);
            EXPECT_EQ(40 + k - 1, s.line);
        }
        EXPECT_FALSE(s.stopped());
        EXPECT_EQ(uint64_t(k), Counters().executed);
    };
    for (int k = 0; k <= 10; ++k)
        check(k);
    // Jumping 15 ms in one read must give the same sums as stepping one millisecond at a time.
    check(25); // fifteen milliseconds at one look
    check(30);
    // STOP arrives in the millisecond the queue emptied, so the board stops without ever seeing an
    // empty queue while running; sysError and the underrun count stay 0.
    EXPECT_EQ(0, StatusAt(t0 + 30, StopRequest()));
    EXPECT_TRUE(StatAt(t0 + 30).stopped()) << "STOP on an empty queue stops at once";
    EXPECT_EQ(0u, StatAt(t0 + 100).sysError);
    EXPECT_EQ(0u, Counters().underruns);
}

TEST_F(MotionFirmwareTest, StopLetsTheQueueDrainThenStops) {
    EXPECT_TRUE(StatAt(kStart).stopped()) << "stopped at power-up";
    Enable();
    // Each of the five entries adds 3 to motor 0 and -1 to motor 3, so the drained run stands at
    // 15 and -5.
    ASSERT_EQ(0, StatusOf(MoveRequest(Segments(5, 1, {3, 0, 0, -1}))));
    EXPECT_FALSE(StatAt(kStart).stopped());
    ASSERT_EQ(0, StatusOf(StopRequest()));
    // STOP does not cut the queue short: the fifth entry still runs in the fifth millisecond.
    EXPECT_FALSE(StatAt(kStart + 4).stopped());
    const Stat done = StatAt(kStart + 5);
    EXPECT_TRUE(done.stopped());
    EXPECT_EQ(15, done.pos[0]);
    EXPECT_EQ(-5, done.pos[3]);
    // A stopped board with an empty queue is idle, not starved, so nothing is raised however long
    // the clock runs.
    EXPECT_EQ(0u, StatAt(kStart + 50).sysError) << "a stopped board has no underrun";

    // A new run after the stop, ended the same way.
    ASSERT_EQ(0, StatusAt(kStart + 60, MoveRequest(Segments(2, 9, {1, 0, 0, 0}))));
    EXPECT_FALSE(StatAt(kStart + 61).stopped());
    ASSERT_EQ(0, StatusOf(StopRequest()));
    EXPECT_TRUE(StatAt(kStart + 62).stopped());
    // The second run adds its two single steps to the 15 already made.
    EXPECT_EQ(17, StatAt(kStart + 62).pos[0]);
    EXPECT_EQ(0u, Counters().underruns);
}

TEST_F(MotionFirmwareTest, DroppingTheEnableEmptiesTheQueueAtOnce) {
    struct Case {
        const char* name;
        // An empty request marks the e-stop case, which is pressed rather than sent.
        Bytes request; // nothing: the e-stop
    };
    const Case cases[] = {
        {"ENAB 0", EnableRequest(false)},
        {"Comms Close", Request(proto::kENAB, 0x434C0001u)},
        {"e-stop", {}},
    };
    uint32_t t = kStart;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions carry over from case to case, so each case checks its moves against the
        // position read before it.
        const Stat before = StatAt(t);
        Enable();
        ASSERT_EQ(0, StatusOf(MoveRequest(Segments(12, 1, {2, -1, 0, 0}))));
        t += 3;
        // The drop arrives three milliseconds after the packet: three entries of +2 and -1 have
        // run, and the other nine are discarded.
        now_ = t;
        if (c.request.empty())
            PressEStop();
        else
            ASSERT_EQ(0, StatusOf(c.request));
        const Stat s = StatAt(t);
        EXPECT_TRUE(s.stopped());
        EXPECT_EQ(1024, s.freeEntries);
        EXPECT_EQ(before.pos[0] + 6, s.pos[0]) << "three entries executed, no more";
        EXPECT_EQ(before.pos[1] - 3, s.pos[1]);
        EXPECT_EQ(3, s.moveId);
        t += 50;
        // Fifty milliseconds later nothing has moved and no underrun has been counted, since
        // emptying the queue this way stops the board.
        EXPECT_EQ(s.pos, StatAt(t).pos);
        EXPECT_EQ(0u, StatAt(t).sysError);
        EXPECT_EQ(0u, Counters().underruns);
    }
}

TEST_F(MotionFirmwareTest, MarkersTakeNoTimeAndActAtTheirSampleBoundary) {
    Enable();
    // Bits 0 and 1 belong to the sync markers; OUTP drives the others.
    ASSERT_EQ(0, StatusOf(OutpRequest(0x33, 0x3)));
    EXPECT_EQ(0x30u, StatAt(kStart).driven);
    const std::vector<Entry> entries = {
        Segment(1, 10, {1, 0, 0, 0}), SyncMarker(0x1, 0),
        Segment(2, 11, {1, 0, 0, 0}), ThreadStart(),
        Segment(3, 12, {1, 0, 0, 0}), Segment(4, 13, {1, 0, 0, 0}),
        SyncMarker(0x2, 0x1),         ThreadStop(),
        Segment(5, 14, {1, 0, 0, 0}),
    };
    ASSERT_EQ(0, StatusOf(MoveRequest(entries)));
    ASSERT_EQ(0, StatusOf(StopRequest()));
    struct Expect {
        uint32_t ms;
        int32_t pos;
        int32_t free;
        uint32_t driven;
        bool threading;
    };
    // Markers queued after a segment are consumed with it at the end of its millisecond. At ms 1,
    // segment 1 and the first sync marker go (seven left, bit 0 set). At ms 4, segment 4, the
    // second sync marker and the thread stop go together (one left, bit 1 set, bit 0 cleared).
    const Expect timeline[] = {
        {0, 0, 1024 - 9, 0x30, false}, {1, 1, 1024 - 7, 0x31, false}, {2, 2, 1024 - 5, 0x31, true},
        {3, 3, 1024 - 4, 0x31, true},  {4, 4, 1024 - 1, 0x32, false}, {5, 5, 1024, 0x32, false},
    };
    for (const Expect& e : timeline) {
        SCOPED_TRACE("ms " + std::to_string(e.ms));
        const Stat s = StatAt(kStart + e.ms);
        EXPECT_EQ(e.pos, s.pos[0]);
        EXPECT_EQ(e.free, s.freeEntries);
        EXPECT_EQ(e.driven, s.driven);
        EXPECT_EQ(e.threading, s.threading());
    }
    EXPECT_TRUE(StatAt(kStart + 5).stopped()) << "five segments, five milliseconds";
    EXPECT_EQ(5u, Counters().executed);

    // OUTP leaves the bits the markers own as they set them.
    ASSERT_EQ(0, StatusOf(OutpRequest(0x01, 0x3)));
    // Value 0x01 under mask 0x3 leaves bits 0 and 1 at the marker's 0x2 and clears the 0x30 bits
    // that OUTP drove before.
    EXPECT_EQ(0x02u, StatAt(kStart + 5).driven);
    // A marker at the head of an idle queue acts at once; the board stays
    // stopped and never underruns.
    ASSERT_EQ(0, StatusOf(MoveRequest({SyncMarker(0x1, 0x2)})));
    EXPECT_EQ(0x01u, StatAt(kStart + 5).driven);
    EXPECT_TRUE(StatAt(kStart + 20).stopped());
    EXPECT_EQ(0u, Counters().underruns);
    // Without a sync mask, OUTP drives every bit.
    ASSERT_EQ(0, StatusOf(OutpRequest(0x40, 0)));
    EXPECT_EQ(0x40u, StatAt(kStart + 20).driven);
}

TEST_F(MotionFirmwareTest, AnUnderrunWithoutConfigurationStopsDead) {
    Enable();
    // Ids 7 to 9 each move 5, -5, 0 and 1, giving 15, -15, 0 and 3 after three milliseconds.
    ASSERT_EQ(0, StatusOf(MoveRequest(Segments(3, 7, {5, -5, 0, 1}))));
    const Stat last = StatAt(kStart + 3);
    EXPECT_FALSE(last.stopped());
    EXPECT_EQ(0u, last.sysError);

    // With no STOP and no configured accelerations, the fourth millisecond finds the queue empty;
    // the board halts where it stands and raises sysError 7.
    const Stat s = StatAt(kStart + 4);
    EXPECT_TRUE(s.stopped());
    EXPECT_EQ(7u, s.sysError);
    EXPECT_EQ((std::array<int32_t, 4>{15, -15, 0, 3}), s.pos);
    EXPECT_EQ("Motion queue underrun after move 9", ErrorText());
    EXPECT_EQ(1u, Counters().underruns);
    EXPECT_EQ(s.pos, StatAt(kStart + 100).pos);

    // The board takes motion again.
    ASSERT_EQ(0, StatusOf(MoveRequest(Segments(1, 20, {1, 0, 0, 0}))));
    ASSERT_EQ(0, StatusOf(StopRequest()));
    // New motion is accepted while the error stands; one more step brings motor 0 to 16.
    EXPECT_EQ(16, StatAt(kStart + 101).pos[0]);
    EXPECT_EQ(1u, Counters().underruns);
    EXPECT_EQ(7u, StatAt(kStart + 102).sysError) << "the error stands until the next enable";

    // Enabling again acknowledges it; a disable does not.
    ASSERT_EQ(0, StatusOf(EnableRequest(false)));
    EXPECT_EQ(7u, StatAt(kStart + 103).sysError);
    Enable();
    EXPECT_EQ(0u, StatAt(kStart + 104).sysError);
}

// Last samples 10, -7, 50 and 1 steps per millisecond; accelerations of
// 2, 3, 0 and 0.3 steps per millisecond per millisecond:
//   motor 0: 8 6 4 2          = 20 steps, still at the 5th millisecond
//   motor 1: -4 -1            = -5
//   motor 2: no acceleration  = stops dead
//   motor 3: 0.7 0.4 0.1      = 1.2, one whole step (made in the 2nd)
TEST_F(MotionFirmwareTest, AnUnderrunRampsEachMotorDownWithItsAcceleration) {
    // CFG accelerations are in steps/s², so these are 2, 3, 0 and 0.3 steps per millisecond per
    // millisecond.
    ASSERT_EQ(0, StatusOf(CfgRequest({2000000, 3000000, 0, 300000})));
    Enable();
    ASSERT_EQ(0, StatusOf(MoveRequest(Segments(2, 1, {10, -7, 50, 1}))));
    EXPECT_EQ((std::array<int32_t, 4>{20, -14, 100, 2}), StatAt(kStart + 2).pos);

    // Unlike the unconfigured case, the underrun millisecond already carries the first ramp step
    // (+8 and -4), while sysError is raised at once.
    const Stat first = StatAt(kStart + 3);
    EXPECT_EQ((std::array<int32_t, 4>{28, -18, 100, 2}), first.pos);
    EXPECT_EQ(7u, first.sysError);
    EXPECT_FALSE(first.stopped()) << "still ramping";
    // Motion is refused with status 9 for as long as the ramp runs.
    EXPECT_EQ(9, StatusOf(MoveRequest(Segments(1, 3, {1, 0, 0, 0}))))
        << "no new motion while stopping on its own";
    EXPECT_EQ((std::array<int32_t, 4>{34, -19, 100, 3}), StatAt(kStart + 4).pos);
    const Stat ramped = StatAt(kStart + 6);
    EXPECT_EQ((std::array<int32_t, 4>{40, -19, 100, 3}), ramped.pos);
    EXPECT_FALSE(ramped.stopped());
    // The ramp's last step was in the sixth millisecond, so the board reports stopped from the
    // seventh.
    const Stat s = StatAt(kStart + 7);
    EXPECT_TRUE(s.stopped());
    EXPECT_EQ(ramped.pos, s.pos);
    EXPECT_EQ(ramped.pos, StatAt(kStart + 1000).pos);
    EXPECT_EQ(1u, Counters().underruns);
    EXPECT_EQ("Motion queue underrun after move 2", ErrorText());
}

TEST_F(MotionFirmwareTest, SetPositionTakesTheFlaggedMotorsOrNone) {
    struct Case {
        const char* name;
        std::array<uint8_t, 4> set;
        int32_t status;
        std::array<int32_t, 4> after;
    };
    const Case cases[] = {
        {"motor 2 only", {0, 0, 1, 0}, 0, {1, 2, -30, 4}},
        {"none", {0, 0, 0, 0}, 0, {1, 2, 3, 4}},
        {"all", {1, 1, 1, 1}, 0, {-10, 20, -30, INT32_MIN}},
        {"flag 2 refused", {1, 0, 0, 2}, 3, {1, 2, 3, 4}},
        {"flag 255 refused", {255, 1, 1, 1}, 3, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions are reset for each case, so a change or its absence is checked against 1, 2, 3
        // and 4.
        machine_.positions = {1, 2, 3, 4};
        const Bytes ack = Send(SposRequest({-10, 20, -30, INT32_MIN}, c.set));
        EXPECT_EQ("SPOS", CodeText(ack));
        EXPECT_EQ(c.status, boardtest::StatusOf(ack));
        EXPECT_EQ(c.after, StatAt(now_).pos);
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(MotionFirmwareTest, TheRecordHasOneLinePerSampleAndEveryMarkerAndEvent) {
    TempDir dir;
    const std::string path = dir.Path() + "/run.txt";
    // The record's ms column counts from the time it was opened, t0, so the first segment's
    // millisecond is written as 1.
    const uint32_t t0 = kStart + 3;
    now_ = t0;
    ASSERT_EQ(0, record_.Open(path, t0));
    Enable();
    // Only motor 1 is flagged, so the note names m=1 alone, and p1 carries 500 plus the deltas.
    ASSERT_EQ(0, StatusOf(SposRequest({0, 500, 0, 0}, {0, 1, 0, 0})));
    ASSERT_EQ(0,
              StatusOf(MoveRequest({Segment(11, 7, {1, 2, 3, 4}), SyncMarker(0x5, 0x2),
                                    ThreadStart(), Segment(12, 8, {-1, 0, 0, -4}), ThreadStop()})));
    ASSERT_EQ(0, StatusOf(StopRequest()));
    // Segment 13 is queued on a stopped board and flushed by the disable before it runs, so it
    // leaves only the "# flush" note and no sample line.
    ASSERT_EQ(0, StatusAt(t0 + 10, MoveRequest({Segment(13, 9, {9, 9, 9, 9})})));
    ASSERT_EQ(0, StatusOf(EnableRequest(false)));
    Enable();
    // Segment 14 runs 21 ms after t0 and is followed by no STOP, so the record ends with the
    // underrun note.
    ASSERT_EQ(0, StatusAt(t0 + 20, MoveRequest({Segment(14, 10, {0, 0, 7, 0})})));
    StatAt(t0 + 30);
    record_.Close();

    EXPECT_EQ("ms\tmoveId\tline\td0\td1\td2\td3\tp0\tp1\tp2\tp3\n"
              "# spos m=1 500\n"
              "1\t11\t7\t1\t2\t3\t4\t1\t502\t3\t4\n"
              "# sync active 0x5 inactive 0x2\n"
              "# thread start\n"
              "2\t12\t8\t-1\t0\t0\t-4\t0\t502\t3\t0\n"
              "# thread stop\n"
              "# stop\n"
              "# flush\n"
              "21\t14\t10\t0\t0\t7\t0\t0\t502\t10\t0\n"
              "# underrun\n",
              ReadAll(path));
}

TEST_F(MotionFirmwareTest, TheRecordEndsWithANoteAtItsBound) {
    TempDir dir;
    const std::string path = dir.Path() + "/bounded.txt";
    // A bound of 4 lines counts the header. The header plus samples 1 to 3 fill it, the full note
    // is the fifth newline, and the fourth sample is never written.
    ASSERT_EQ(0, record_.Open(path, kStart, 4));
    Enable();
    ASSERT_EQ(0, StatusOf(MoveRequest(Segments(6, 1, {1, 0, 0, 0}))));
    ASSERT_EQ(0, StatusOf(StopRequest()));
    StatAt(kStart + 6);
    record_.Close();
    const std::string text = ReadAll(path);
    EXPECT_EQ(0u, text.find("ms\tmoveId"));
    EXPECT_NE(std::string::npos, text.find("\n3\t3\t102\t"));
    EXPECT_EQ(std::string::npos, text.find("\n4\t4\t"));
    EXPECT_EQ(5, std::count(text.begin(), text.end(), '\n'));
    EXPECT_NE(std::string::npos, text.find("\n# record full after 4 lines"));
    // The record's bound stops only the writing, not the motion: all six entries still execute.
    EXPECT_EQ(6, StatAt(kStart + 6).pos[0]) << "the board runs on regardless";
}

} // namespace
} // namespace boardtest
