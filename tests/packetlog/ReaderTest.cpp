// The log reader: a log built by the plug-in's writer reads back whole, and a
// damaged one is refused without reading past the data, keeping the records
// before the damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "LogBytes.h"
#include "PacketLog.h"
#include "PacketLogReader.h"

using pltest::Bytes;
using namespace packetlog;

namespace {

// Writes logs with the plug-in's writer functions and reads them back through ReadPacketLogFile
// from a file or ParsePacketLog from memory, checking the result code and PacketLogContents: the
// header fields, each record's packet, counter and time, and parsedBytes, the offset up to which
// the data was whole. The damage test cuts one small log at every byte, then forges record lengths
// around the limits. kTime gives every time field a non-zero value, with a negative offset, so a
// field lost or misplaced on the way shows.
const PacketLogTime kTime{0x0102030405060708, 999, -60, 1};

} // namespace

TEST(PacketLogReader, AWrittenLogReadsBack) {
    Bytes file = BuildPacketLogHeader("Thu Jan  1 00:00:00 1970", kTime, 5);
    const Bytes stat = {'S', 'T', 'A', 'T', 0, 0, 0, 0};
    const Bytes empty;
    // Bytes 0 to 255, then wrapping back to 0, so a shifted or reordered copy does not compare
    // equal.
    Bytes big(264);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i);
    ASSERT_TRUE(BuildPacketLogRecord(stat.data(), stat.size(), kTime, 6, file));
    // A zero-length packet still makes a record and reads back as empty.
    ASSERT_TRUE(BuildPacketLogRecord(empty.data(), empty.size(), kTime, 7, file));
    ASSERT_TRUE(BuildPacketLogRecord(big.data(), big.size(), kTime, 8, file));

    pltest::TempDir dir;
    const std::string path = dir.Path() + "/VEXLPacketDebug.log";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    PacketLogContents log;
    ASSERT_EQ(ReadPacketLogFile(path, log), PacketLogParse::Ok);
    EXPECT_EQ(log.dateText, "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(log.frequency, 1000000000);
    EXPECT_EQ(log.counter, 5);
    EXPECT_EQ(log.time.seconds, 0x0102030405060708);
    EXPECT_EQ(log.time.millis, 999);
    EXPECT_EQ(log.time.minutesWest, -60);
    EXPECT_EQ(log.time.dstFlag, 1);
    EXPECT_EQ(log.parsedBytes, file.size());
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[0].packet, stat);
    EXPECT_EQ(log.records[1].packet, empty);
    EXPECT_EQ(log.records[2].packet, big);
    EXPECT_EQ(log.records[2].counter, 8);
    EXPECT_EQ(log.records[2].time.millis, 999);

    EXPECT_EQ(ReadPacketLogFile(dir.Path() + "/missing.log", log), PacketLogParse::CannotRead);
}

TEST(PacketLogReader, DamagedLogsAreRefusedWithoutReadingPastTheData) {
    Bytes file = BuildPacketLogHeader("Thu Jan  1 00:00:00 1970", kTime, 1);
    const size_t headerSize = file.size();
    // boundaries[k] is the offset just after k whole records; boundaries[0] is the header end,
    // where a log with no records is complete.
    std::vector<size_t> boundaries = {headerSize};
    for (size_t n : {8u, 0u, 3u}) {
        const Bytes packet(n, 0x5A);
        ASSERT_TRUE(BuildPacketLogRecord(packet.data(), packet.size(), kTime, 2, file));
        boundaries.push_back(file.size());
    }
    // Every cut: whole records up to a boundary, a clear refusal elsewhere,
    // and the records before the cut kept with where the damage starts.
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of exactly this size, so a read past it is caught.
        const Bytes prefix(file.begin(), file.begin() + long(cut));
        PacketLogContents log;
        const PacketLogParse rc = ParsePacketLog(prefix.data(), prefix.size(), log);
        auto at = std::find(boundaries.begin(), boundaries.end(), cut);
        if (at != boundaries.end()) {
            EXPECT_EQ(rc, PacketLogParse::Ok);
            EXPECT_EQ(log.records.size(), size_t(at - boundaries.begin()));
            EXPECT_EQ(log.parsedBytes, cut);
        } else if (cut < headerSize) {
            EXPECT_EQ(rc, PacketLogParse::TruncatedHeader);
            EXPECT_TRUE(log.records.empty());
        } else {
            EXPECT_EQ(rc, PacketLogParse::TruncatedRecord);
            // The last boundary at or before the cut: a cut 5 bytes into the first record gives
            // boundaries[0], no records and parsedBytes at the header end; cut is at least
            // headerSize here, so the -1 never steps before the start.
            const auto whole = std::upper_bound(boundaries.begin(), boundaries.end(), cut) - 1;
            EXPECT_EQ(log.records.size(), size_t(whole - boundaries.begin()));
            EXPECT_EQ(log.parsedBytes, *whole);
        }
    }

    struct Case {
        const char* what;
        Bytes data;
        PacketLogParse result;
    };
    // A header, a forged record length written low byte first, and 64 zero bytes: a length the
    // reader accepts then runs past the data, while a refused one fails before any of it is read.
    auto withLength = [&](uint32_t length) {
        Bytes data(file.begin(), file.begin() + long(headerSize));
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(length >> (8 * i)));
        data.resize(data.size() + 64, 0);
        return data;
    };
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    Bytes noMarker(file.begin(), file.begin() + long(headerSize));
    // Overwrites the header byte 33 from its end, the one the case below names as the end-of-text
    // marker.
    noMarker[headerSize - 33] = 'x';
    // An empty file counts as a truncated header, not as foreign; 24 + 65536 is accepted and then
    // cut short by the 64 bytes present, while one more, or 0xFFFFFFFF, is a bad length.
    const Case cases[] = {
        {"another file", text("hello, world, this is no log"), PacketLogParse::NotAPacketLog},
        {"title without its end", text("VEXL Packet Log, " + std::string(200, 'a')),
         PacketLogParse::NotAPacketLog},
        {"no end-of-text marker", noMarker, PacketLogParse::NotAPacketLog},
        {"an empty file", Bytes{}, PacketLogParse::TruncatedHeader},
        {"record shorter than its fixed part", withLength(23), PacketLogParse::BadRecordLength},
        {"record length one over the largest packet", withLength(24 + 65537),
         PacketLogParse::BadRecordLength},
        {"largest packet, cut short", withLength(24 + 65536), PacketLogParse::TruncatedRecord},
        {"record length far beyond any packet", withLength(0xFFFFFFFF),
         PacketLogParse::BadRecordLength},
    };
    for (const Case& c : cases) {
        PacketLogContents log;
        EXPECT_EQ(ParsePacketLog(c.data.data(), c.data.size(), log), c.result) << c.what;
    }
}
