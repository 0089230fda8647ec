// The packet log: the exact bytes of a header and a record, a log written
// through a binary extra log and read back, and a reader that refuses
// damaged files instead of reading past them.
#include <gtest/gtest.h>

#include <regex>

#include "DeviceTestSupport.h"
#include "ExtraLog.h"
#include "PacketLog.h"
#include "PacketLogReader.h"

using namespace packetlog;

using devtest::Bytes;

namespace {

// Seconds, milliseconds, minutes west and daylight flag; the eight distinct bytes of the seconds
// show their byte order in the output.
const PacketLogTime kTime{0x0102030405060708, 999, -60, 1};

} // namespace

TEST(PacketLog, HeaderAndRecordBytesAreLittleEndian) {
    // The title line ends with CRLF and a 0x1A byte; then come 32 binary bytes of time, counter
    // frequency and counter.
    const Bytes header =
        BuildPacketLogHeader("Thu Jan  1 00:00:00 1970", kTime, 0x1122334455667788);
    const std::string title = "VEXL Packet Log, Thu Jan  1 00:00:00 1970\r\n\x1A";
    ASSERT_EQ(header.size(), title.size() + 32);
    EXPECT_EQ(std::string(header.begin(), header.begin() + long(title.size())), title);
    const Bytes tail(header.begin() + long(title.size()), header.end());
    const Bytes expectedTail = {
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // seconds
        0xE7, 0x03,                                     // 999 ms
        0xC4, 0xFF,                                     // -60 minutes west
        0x01, 0x00,                                     // daylight saving
        0x00, 0x00,                                     // padding
        0x00, 0xCA, 0x9A, 0x3B, 0x00, 0x00, 0x00, 0x00, // 1e9 counts per second
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, // counter
    };
    EXPECT_EQ(tail, expectedTail);

    Bytes record = {0xAB}; // appended to what is there
    const Bytes packet = {'S', 'T', 'A', 'T', 0, 0, 0, 0, 0x1A};
    // A record is a 4-byte length, the 16-byte time, an 8-byte counter and the packet; the length
    // 33 counts everything after itself: 16 + 8 + 9.
    ASSERT_TRUE(BuildPacketLogRecord(packet.data(), packet.size(), kTime, 7, record));
    ASSERT_EQ(record.size(), 1 + 4 + 24 + packet.size());
    EXPECT_EQ(Bytes(record.begin() + 1, record.begin() + 5), (Bytes{33, 0, 0, 0}));
    // These equal the first 16 bytes of the header tail, so header and record encode time the same
    // way.
    EXPECT_EQ(Bytes(record.begin() + 5, record.begin() + 21),
              Bytes(expectedTail.begin(), expectedTail.begin() + 16));
    EXPECT_EQ(Bytes(record.begin() + 21, record.begin() + 29), (Bytes{7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(record.begin() + 29, record.end()), packet);

    Bytes untouched;
    // One byte over kPacketLogMaxPacket is refused without anything appended to the output.
    EXPECT_FALSE(BuildPacketLogRecord(packet.data(), kPacketLogMaxPacket + 1, kTime, 0, untouched));
    EXPECT_TRUE(untouched.empty());
}

TEST(PacketLog, AWrittenLogReadsBack) {
    devtest::TempDir dir;
    const std::string path = dir.Path() + "/VEXLPacketDebug.log";
    const Bytes stat = {'S', 'T', 'A', 'T', 0, 0, 0, 0};
    const Bytes empty;
    // Counting bytes make the 264-byte packet easy to compare; with the 8-byte and empty ones,
    // three record lengths are read back.
    Bytes big(264);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i);
    // Seconds sampled before and after the writes bound every timestamp in the file without
    // knowing when each was taken.
    const int64_t before = PacketLogTimeNow().seconds;
    {
        // Scoped so the log is destroyed before its file is read back.
        vexlExtraLog log(vexlExtraLog::Binary, "Debug Packet Log");
        ASSERT_TRUE(log.Open(path));
        WritePacketLogHeader(log);
        WritePacketLogRecord(log, stat.data(), stat.size());
        WritePacketLogRecord(log, empty.data(), empty.size());
        WritePacketLogRecord(log, big.data(), big.size());
    }
    const int64_t after = PacketLogTimeNow().seconds;

    PacketLogContents log;
    ASSERT_EQ(ReadPacketLogFile(path, log), PacketLogParse::Ok);
    // Must look like "Thu Jan  1 00:00:00 1970", with a space-padded day.
    EXPECT_TRUE(std::regex_match(
        log.dateText, std::regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4})")))
        << log.dateText;
    EXPECT_EQ(log.frequency, kPacketLogCounterFrequency);
    EXPECT_GE(log.time.seconds, before);
    EXPECT_LE(log.time.seconds, after);
    EXPECT_LT(log.time.millis, 1000);
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[0].packet, stat);
    EXPECT_EQ(log.records[1].packet, empty);
    EXPECT_EQ(log.records[2].packet, big);
    // Counters never go backwards, from the header's counter through each record in order.
    int64_t counter = log.counter;
    for (const PacketLogRecord& record : log.records) {
        EXPECT_GE(record.counter, counter);
        counter = record.counter;
        EXPECT_GE(record.time.seconds, before);
        EXPECT_LE(record.time.seconds, after);
    }
}

