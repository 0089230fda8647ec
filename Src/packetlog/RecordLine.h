// One readable line per logged packet:
// "14:05:09.123 +15012us  > STAT   8 spindleRunning=0".
#pragma once

#include <cstdint>
#include <string>

#include "Direction.h"
#include "PacketLogReader.h"

namespace packetlog {

// Time of day with milliseconds in the writer's own zone (the record carries
// it), so a log reads the same on any machine; "??:??:??.???" for a time out
// of any sensible range.
std::string TimeOfDay(const RecordTime& time);

// "+15012us": the counter advance in microseconds; "+?us" without a usable
// counter frequency.
std::string CounterDelta(int64_t counter, int64_t previous, int64_t frequency);

// The command's name and the decoded fields of a packet that went the given
// way; unknown commands and malformed packets give their bytes and a note.
struct DecodedPacket {
    std::string name;
    std::string fields;
};
DecodedPacket DecodePacket(const uint8_t* packet, size_t length, Direction direction);

struct LineOptions {
    bool hex = false; // also the raw bytes
};

std::string RecordLine(const PacketLogRecord& record, int64_t previousCounter, int64_t frequency,
                       Direction direction, const LineOptions& options);

} // namespace packetlog
