// The recorders behind incident reports and the reports themselves: a board
// restart told from a board that merely came back, exchange round trips, the
// packet ring read back by the packet-log decoder exactly as the packetlog
// program prints it, and the reporter's limits (one report per cause per
// minute, the newest twenty kept).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "BoardRestartCheck.h"
#include "Clock.h"
#include "IncidentReports.h"
#include "LogRecorder.h"
#include "PacketLogProgram.h"
#include "PacketRecorder.h"
#include "TempDir.h"

namespace {

StatusSnapshot Status(uint32_t clockMs, std::array<int32_t, 4> positions, bool stopped = true,
                      int32_t freeEntries = 1024) {
    StatusSnapshot s;
    s.valid = true;
    s.deviceTimeMs = clockMs;
    s.positions = positions;
    s.freeEntries = freeEntries;
    s.flags = stopped ? 0x2000 : 0; // bit 13: device stopped
    return s;
}

// Each case feeds a baseline and then a second snapshot with its regained flag. A restart is
// expected when the clock runs backwards (5000 to 900, or 5000 to 10 even with no gap) or when the
// counters read zero after a gap. No restart is expected when the clock wraps from 0xFFFFFFF0 to
// 5, which is 21 ms later modulo 2^32. None is expected either when the counters moved while the
// board was running with 900 free entries, or when they changed between two polls with no gap.
TEST(BoardRestartCheck, TellsARestartFromABoardThatCameBack) {
    struct Case {
        const char* name;
        StatusSnapshot before;
        StatusSnapshot after;
        bool regained;
        bool restart;
    } cases[] = {
        {"clock went on", Status(5000, {12000, 7000, 0, 0}), Status(5015, {12000, 7000, 0, 0}),
         false, false},
        {"clock went back", Status(5000, {12000, 7000, 0, 0}), Status(900, {12000, 7000, 0, 0}),
         true, true},
        {"clock went back without a gap", Status(5000, {0, 0, 0, 0}), Status(10, {0, 0, 0, 0}),
         false, true},
        {"clock wrapped", Status(0xFFFFFFF0u, {1, 0, 0, 0}), Status(5, {1, 0, 0, 0}), false, false},
        {"counters zeroed across the gap", Status(100, {12000, 7000, 0, 0}),
         Status(40000, {0, 0, 0, 0}), true, true},
        {"counters moved while it ran its queue", Status(100, {12000, 7000, 0, 0}, false, 900),
         Status(400, {12500, 7000, 0, 0}), true, false},
        {"counters moved between two polls", Status(100, {12000, 7000, 0, 0}),
         Status(115, {0, 0, 0, 0}), false, false},
        {"came back unchanged", Status(100, {12000, 7000, 0, 0}), Status(3000, {12000, 7000, 0, 0}),
         true, false},
    };
    // A fresh check for each case keeps one case's baseline out of the next, and the first Observe
    // has nothing to compare, so it must never report.
    for (const Case& c : cases) {
        BoardRestartCheck check;
        EXPECT_FALSE(check.Observe(c.before, false)) << c.name;
        EXPECT_EQ(check.Observe(c.after, c.regained), c.restart) << c.name;
    }
}

// After Forget, even a clock falling from 5000 to 10 with regained set is taken as a new baseline,
// and the following 25 is then compared with 10, not 5000.
TEST(BoardRestartCheck, ForgetStartsANewBaseline) {
    BoardRestartCheck check;
    check.Observe(Status(5000, {1, 2, 3, 4}), false);
    check.Forget();
    EXPECT_FALSE(check.Observe(Status(10, {0, 0, 0, 0}), true));
    EXPECT_FALSE(check.Observe(Status(25, {0, 0, 0, 0}), false));
}

// Samples are in nanoseconds. With 98 at 1.02 ms, one at 2.6 ms and one at 250 ms, the 50th and
// 99th of the 100 sorted samples are 1.02 and 2.6. They read back as 1.05 and 2.65, their bins'
// upper edges, while the maximum stays exact at 250 though it lies past the last bin.
TEST(RoundTrips, PercentilesAndMaximum) {
    RoundTrips trips;
    EXPECT_EQ(trips.Summary().count, 0u);
    for (int i = 0; i < 98; ++i)
        trips.Add(1'020'000); // 1.02 ms
    trips.Add(2'600'000);
    trips.Add(250'000'000); // beyond the last bin
    const RoundTripSummary s = trips.Summary();
    EXPECT_EQ(s.count, 100u);
    EXPECT_NEAR(s.p50Ms, 1.05, 1e-9); // the bin's upper edge
    EXPECT_NEAR(s.p99Ms, 2.65, 1e-9);
    EXPECT_NEAR(s.maxMs, 250.0, 1e-9);
}

// The packet is a four-byte code, then the word in host byte order at offset 4, then zeros up to
// length; code must hold at least four bytes and length at least eight.
std::vector<uint8_t> Packet(const char* code, uint32_t word, size_t length) {
    std::vector<uint8_t> p(length, 0);
    std::memcpy(p.data(), code, 4);
    std::memcpy(p.data() + 4, &word, 4);
    return p;
}

// What the packetlog program prints for a log file, and what the reports
// print for the same bytes, are the same lines.
TEST(PacketRecorder, ReadsBackAsThePacketlogProgramPrintsIt) {
    // Two outgoing packets each followed by an incoming one; the printed lines show true as '>'
    // and false as '<', and each pair counts as one round trip.
    PacketRecorder recorder;
    const int64_t from = platform::MonotonicNs();
    const auto out = Packet("OUTP", 5, 12);
    const auto ack = Packet("OUTP", 0, 8);
    const auto stat = Packet("STAT", 0, 8);
    auto reply = Packet("STAT", 0xA5, 88);
    reply[36] = 7; // system error 7
    recorder.Record(out.data(), out.size(), true);
    recorder.Record(ack.data(), ack.size(), false);
    recorder.Record(stat.data(), stat.size(), true);
    recorder.Record(reply.data(), reply.size(), false);
    // The window from `from` to now spans all four records, so the image must hold exactly these.
    const std::vector<uint8_t> image = recorder.LogImage(from, platform::MonotonicNs());

    TempDir dir;
    const std::string path = dir / "packets.log";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    std::ostringstream program, errors;
    // The program gets only the file path, and its error stream is shown if it does not return 0.
    ASSERT_EQ(packetlog::RunPacketLogProgram({path}, program, errors), 0) << errors.str();

    packetlog::PacketLogContents log;
    ASSERT_EQ(packetlog::ParsePacketLog(image.data(), image.size(), log),
              packetlog::PacketLogParse::Ok);
    ASSERT_EQ(log.records.size(), 4u);
    std::ostringstream shared;
    // Default options are expected to print byte for byte what the program printed for the file.
    packetlog::PrintPacketLog(log, packetlog::ProgramOptions{}, shared);
    EXPECT_EQ(shared.str(), program.str());
    EXPECT_NE(shared.str().find("> OUTP  12 outputs=0x00000005"), std::string::npos)
        << shared.str();
    EXPECT_NE(shared.str().find("< STAT  88 inputs=0x000000a5"), std::string::npos);
    EXPECT_NE(shared.str().find("sysErr=7"), std::string::npos);
    // TakeRoundTrips drains what it returns, so a second call sees none, while
    // RoundTripsSinceStart keeps counting both exchanges.
    EXPECT_EQ(recorder.TakeRoundTrips().count, 2u);
    EXPECT_EQ(recorder.TakeRoundTrips().count, 0u);
    EXPECT_EQ(recorder.RoundTripsSinceStart().count, 2u);
}

// The ring keeps the newest records whole once it wraps, and only those in
// the window asked for.
TEST(PacketRecorder, KeepsTheNewestWholeRecordsWhenFull) {
    PacketRecorder recorder;
    const size_t size = 488;
    // total is three times the number of 508-byte steps that fit in kBytes, so the ring wraps well
    // before the last record is written.
    const int total = int(PacketRecorder::kBytes / (size + 20)) * 3;
    for (int i = 0; i < total; ++i) {
        const auto move = Packet("MOVE", uint32_t(i), size);
        recorder.Record(move.data(), move.size(), true);
    }
    const std::vector<uint8_t> image = recorder.LogImage(0, platform::MonotonicNs());
    packetlog::PacketLogContents log;
    ASSERT_EQ(packetlog::ParsePacketLog(image.data(), image.size(), log),
              packetlog::PacketLogParse::Ok);
    // The bounds allow a quarter to a half of all records, about 0.75 to 1.5 times the step count,
    // because the ring holds whole records only.
    ASSERT_GT(log.records.size(), size_t(total / 4));
    ASSERT_LT(log.records.size(), size_t(total / 2));
    uint32_t word = 0;
    std::memcpy(&word, log.records.back().packet.data() + 4, 4);
    EXPECT_EQ(word, uint32_t(total - 1));
    std::memcpy(&word, log.records.front().packet.data() + 4, 4);
    // If the first kept word equals total minus the kept count, the kept records are one unbroken
    // run ending at the newest.
    EXPECT_EQ(word, uint32_t(total - int(log.records.size())));
    // A window wholly in the future must select no record, so the image stays shorter than a
    // single 488-byte packet.
    EXPECT_TRUE(recorder.LogImage(platform::MonotonicNs() + 1, platform::MonotonicNs() + 2).size() <
                100);
}

// The folder gets a trailing slash; the identity and settings text is what the report test later
// searches for; `written` must outlive the reporter, since each written file increments it.
IncidentSources Sources(const std::string& folder, std::atomic<int>* written) {
    IncidentSources s;
    s.folder = folder + "/";
    s.identity = [] { return std::string("Plug-in Version: 9.9.9\n"); };
    s.settings = [] { return std::string("IncidentReports=1\n"); };
    s.written = [written](const std::string&) { ++*written; };
    return s;
}

// rfind at position 0 is a prefix test, so only names starting with kIncidentPrefix count and the
// other log file in the folder does not.
int CountReports(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        n += e.path().filename().string().rfind(kIncidentPrefix, 0) == 0;
    return n;
}

// A cause writes one report a minute; other causes and the user's own
// requests are not held back by it; the report names reason, identity,
// settings and the log lines around the incident.
TEST(IncidentReporter, OneReportPerCausePerMinute) {
    TempDir dir;
    std::atomic<int> written{0};
    IncidentReporter reporter(Sources(dir.Path(), &written));
    // Level 1 appears in the report as "[ERROR]", as the search further down expects.
    vexlLogRecorder::Record(1, "a line before the incident");
    // Two user requests in a row are both accepted, so user requests are not held to the
    // once-a-minute limit.
    EXPECT_TRUE(reporter.Report(IncidentCause::UserRequest, "asked"));
    EXPECT_TRUE(reporter.Report(IncidentCause::UserRequest, "asked again"));
    // The test treats an empty result as no report written within 5000 ms; the path returned is
    // the last one, the one holding "asked again".
    const std::string last = reporter.WaitWritten(5000);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(written, 2);
    const std::string text = ReadFile(last);
    EXPECT_NE(text.find("Reason: requested by the user: asked again"), std::string::npos);
    EXPECT_NE(text.find("Plug-in Version: 9.9.9"), std::string::npos);
    EXPECT_NE(text.find("IncidentReports=1"), std::string::npos);
    EXPECT_NE(text.find("[ERROR]: a line before the incident"), std::string::npos);
    EXPECT_NE(text.find("---  End  ---"), std::string::npos);

    // A refusal while disabled does not count as the cause's report, since "first" is accepted
    // right after re-enabling. "second" is refused within the minute, while LinkLost still goes
    // through. That brings the total to 2 user reports plus 2 cause reports, which is 4.
    reporter.SetEnabled(false);
    EXPECT_FALSE(reporter.Report(IncidentCause::Underrun, "off"));
    reporter.SetEnabled(true);
    EXPECT_TRUE(reporter.Report(IncidentCause::Underrun, "first"));
    EXPECT_FALSE(reporter.Report(IncidentCause::Underrun, "second"));
    EXPECT_TRUE(reporter.Report(IncidentCause::LinkLost, "other cause"));
    reporter.WaitWritten(8000);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(CountReports(dir.Path()), 4);
}

TEST(IncidentReporter, TheFolderKeepsTheNewestTwenty) {
    TempDir dir;
    // The names differ only in the two digits 00 to 24, which also follow write order, so the five
    // with the lowest digits are the oldest.
    for (int i = 0; i < 25; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s20261215-0100%02d.000%s", kIncidentPrefix, i,
                      kIncidentSuffix);
        WriteFile(dir / name, "x");
    }
    WriteFile(dir / "VEXL-Zentrel-USB.log", "kept");
    IncidentReporter::KeepNewest(dir.Path() + "/", IncidentReporter::kKeep);
    // Twenty of twenty-five remain: 04 is the newest removed and 05 the oldest kept, and the file
    // without the report prefix is left alone.
    EXPECT_EQ(CountReports(dir.Path()), 20);
    EXPECT_FALSE(std::filesystem::exists(dir / "VEXL-incident-20261215-010004.000.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "VEXL-incident-20261215-010005.000.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "VEXL-Zentrel-USB.log"));
}

// Threads log and exchange packets while a report reads the rings.
TEST(IncidentRecorderConcurrency, RecordingWhileAReportReads) {
    PacketRecorder packets;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        // Each writer alternates directions and logs at level 3 until stop is set, so rings fill
        // and wrap while the main thread reads.
        writers.emplace_back([&, t] {
            const auto p = Packet("STAT", uint32_t(t), 88);
            char line[64];
            for (int i = 0; !stop; ++i) {
                packets.Record(p.data(), p.size(), i % 2 == 0);
                std::snprintf(line, sizeof line, "writer %d line %d", t, i);
                vexlLogRecorder::Record(3, line);
            }
        });
    }
    // Every image taken mid-write must still parse as Ok, and the log snapshot never holds more
    // than kSlots lines; draining round trips also runs against the writers.
    for (int i = 0; i < 20; ++i) {
        const std::vector<uint8_t> image = packets.LogImage(0, platform::MonotonicNs());
        packetlog::PacketLogContents log;
        EXPECT_EQ(packetlog::ParsePacketLog(image.data(), image.size(), log),
                  packetlog::PacketLogParse::Ok);
        EXPECT_LE(vexlLogRecorder::Between(0, platform::MonotonicNs()).size(),
                  vexlLogRecorder::kSlots);
        packets.TakeRoundTrips();
    }
    // Stop must be set before joining, or the writers' loops never end.
    stop = true;
    for (std::thread& w : writers)
        w.join();
}

} // namespace
