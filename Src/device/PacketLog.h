// The binary packet log: a header, then one record per packet sent or
// received, each with the wall-clock time and a nanosecond counter. Written
// to a controller's binary extra log, one write per record so that records
// stay whole. Everything is little-endian.
//
// Header: "VEXL Packet Log, <date>\r\n", 0x1A, a time record, the counter
// frequency (i64), the counter value (i64).
// Record: length of what follows (u32, packet length + 24), a time record,
// the counter value (i64, taken just before the time), the packet bytes.
// Time record (16 bytes): seconds since 1970 UTC (i64), milliseconds (u16),
// minutes west of UTC in standard time (i16), daylight-saving flag (i16), 2
// bytes of padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class vexlExtraLog;

struct PacketLogTime {
    int64_t seconds = 0;
    uint16_t millis = 0;
    int16_t minutesWest = 0;
    int16_t dstFlag = 0;
};

constexpr size_t kPacketLogTimeSize = 16;
// Time record and counter value in front of the packet bytes.
constexpr size_t kPacketLogRecordOverhead = kPacketLogTimeSize + 8;
// The counter counts nanoseconds.
constexpr int64_t kPacketLogCounterFrequency = 1000000000;
constexpr const char* kPacketLogTitle = "VEXL Packet Log, ";
constexpr const char* kPacketLogNoDate = "**Date Not Available**";
// No packet comes near this; a longer one is not logged.
constexpr size_t kPacketLogMaxPacket = 65536;

// The wall clock now, split as the time record holds it.
PacketLogTime PacketLogTimeNow();
// The local date of a time in asctime form without its newline, or the
// "not available" text when it cannot be formatted.
std::string PacketLogDateText(const PacketLogTime& time);

std::vector<uint8_t> BuildPacketLogHeader(const std::string& dateText, const PacketLogTime& time,
                                          int64_t counter);
// Appends a record to out; false (nothing appended) for a packet over the limit.
bool BuildPacketLogRecord(const uint8_t* packet, size_t length, const PacketLogTime& time,
                          int64_t counter, std::vector<uint8_t>& out);

// Writes the header (with the time now) to the log.
void WritePacketLogHeader(vexlExtraLog& log);
// Writes one packet's record to the log.
void WritePacketLogRecord(vexlExtraLog& log, const uint8_t* packet, size_t length);
