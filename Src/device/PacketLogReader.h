// Reads a packet log back into its header and records, for tests and tools.
// The file is untrusted: every length is checked against what is left, and a
// record cut short is refused rather than guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PacketLog.h"

struct PacketLogRecord {
    PacketLogTime time;
    int64_t counter = 0;
    std::vector<uint8_t> packet;
};

struct PacketLogContents {
    std::string dateText;
    PacketLogTime time;
    int64_t frequency = 0;
    int64_t counter = 0;
    std::vector<PacketLogRecord> records;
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
