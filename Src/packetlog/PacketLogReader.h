// Reads a packet log back into its header and records, for the decoder and
// the tests. The file is untrusted: every length is checked against what is
// left, and a record cut short is refused rather than guessed at.
//
// The file format is the contract between the plug-in's writer and this
// reader, so the few layout constants live here again instead of linking the
// plug-in: everything is little-endian.
// Header: "VEXL Packet Log, <date>\r\n", 0x1A, a time record, the counter
// frequency (i64), the counter value (i64).
// Record: length of what follows (u32, packet length + 24), a time record,
// the counter value (i64), the packet bytes.
// Time record (16 bytes): seconds since 1970 UTC (i64), milliseconds (u16),
// minutes west of UTC in standard time (i16), daylight-saving flag (i16), 2
// bytes of padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace packetlog {

constexpr const char* kTitle = "VEXL Packet Log, ";
constexpr uint8_t kTitleEnd = 0x1A;
constexpr size_t kTimeSize = 16;
// Time record and counter value in front of the packet bytes.
constexpr size_t kRecordOverhead = kTimeSize + 8;
// The writer logs no packet longer than this.
constexpr size_t kMaxPacket = 65536;

struct RecordTime {
    int64_t seconds = 0;
    uint16_t millis = 0;
    int16_t minutesWest = 0;
    int16_t dstFlag = 0;
};

struct PacketLogRecord {
    RecordTime time;
    int64_t counter = 0;
    std::vector<uint8_t> packet;
};

struct PacketLogContents {
    std::string dateText;
    RecordTime time;
    int64_t frequency = 0;
    int64_t counter = 0;
    std::vector<PacketLogRecord> records;
    // Bytes taken by the header and the whole records: where a damage starts.
    size_t parsedBytes = 0;
};

enum class PacketLogParse {
    Ok,
    NotAPacketLog,   // the title or its end marker is missing
    TruncatedHeader, // the data ends inside the header
    TruncatedRecord, // the data ends inside a record
    BadRecordLength, // a record length shorter than its fixed part or over the limit
    CannotRead,      // the file could not be read
    TooLarge,        // the file is over kPacketLogMaxFileSize
};

// Logs bigger than this are not read in one piece.
constexpr size_t kPacketLogMaxFileSize = size_t(256) << 20;
// Dates longer than this are not a date.
constexpr size_t kPacketLogMaxDateText = 100;

// Parses a whole log. On failure out holds what was parsed before the fault.
PacketLogParse ParsePacketLog(const uint8_t* data, size_t length, PacketLogContents& out);
PacketLogParse ReadPacketLogFile(const std::string& path, PacketLogContents& out);

const char* PacketLogParseText(PacketLogParse result);

} // namespace packetlog
