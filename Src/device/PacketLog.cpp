// Writing the packet log.
#include "PacketLog.h"

#include <cstdio>
#include <ctime>

#include "Clock.h"
#include "LocalTime.h"
#include "ExtraLog.h"

namespace {

// Writes the low `bytes` bytes of value, least significant first; e.g. 0x1234 with 2 bytes gives
// 34 12.
void PutLE(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Lays out the 16-byte time record as 8 + 2 + 2 + 2 bytes plus 2 zero bytes of padding. The signed
// zone and flag are cast to uint16_t so their two's-complement bits go out unchanged.
void PutTime(std::vector<uint8_t>& out, const PacketLogTime& time) {
    PutLE(out, uint64_t(time.seconds), 8);
    PutLE(out, time.millis, 2);
    PutLE(out, uint16_t(time.minutesWest), 2);
    PutLE(out, uint16_t(time.dstFlag), 2);
    PutLE(out, 0, 2);
}

} // namespace

// The zone and daylight fields are set only when the local-time lookup succeeds; otherwise they
// stay 0. Milliseconds are whole nanoseconds divided down, so 0..999.
PacketLogTime PacketLogTimeNow() {
    PacketLogTime now;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    now.seconds = int64_t(ts.tv_sec);
    now.millis = uint16_t(ts.tv_nsec / 1000000);
    const time_t seconds = ts.tv_sec;
    tm local{};
    int minutesWest = 0;
    if (platform::LocalTime(seconds, &local, &minutesWest)) {
        now.dstFlag = local.tm_isdst > 0 ? 1 : 0;
        now.minutesWest = int16_t(minutesWest);
    }
    return now;
}

std::string PacketLogDateText(const PacketLogTime& time) {
    const time_t seconds = time_t(time.seconds);
    tm local{};
    char text[64] = {};
    // If either call fails, the fixed no-date text is returned instead of a partial string.
    if (localtime_r(&seconds, &local) == nullptr || asctime_r(&local, text) == nullptr)
        return kPacketLogNoDate;
    std::string date(text);
    // asctime ends its text with a newline; it is removed so the title line ends only in the \r\n
    // written later.
    if (!date.empty() && date.back() == '\n')
        date.pop_back();
    return date;
}

std::vector<uint8_t> BuildPacketLogHeader(const std::string& dateText, const PacketLogTime& time,
                                          int64_t counter) {
    char title[128];
    int n =
        std::snprintf(title, sizeof title, "%s%s\r\n%c", kPacketLogTitle, dateText.c_str(), 0x1A);
    // A date too long for the title is cut, but the line end and marker stay.
    if (n < 0 || size_t(n) >= sizeof title)
        n = std::snprintf(title, sizeof title, "%s%s\r\n%c", kPacketLogTitle, kPacketLogNoDate,
                          0x1A);
    // n counts the 0x1A marker but not snprintf's terminating NUL, so only the title bytes are
    // copied.
    std::vector<uint8_t> out(title, title + n);
    PutTime(out, time);
    PutLE(out, uint64_t(kPacketLogCounterFrequency), 8);
    PutLE(out, uint64_t(counter), 8);
    return out;
}

bool BuildPacketLogRecord(const uint8_t* packet, size_t length, const PacketLogTime& time,
                          int64_t counter, std::vector<uint8_t>& out) {
    // Refuses an over-long packet, or a null pointer with a nonzero length, and leaves out
    // untouched. An empty packet still gives a 28-byte record.
    if (length > kPacketLogMaxPacket || (packet == nullptr && length > 0))
        return false;
    out.reserve(out.size() + 4 + kPacketLogRecordOverhead + length);
    // The length counts what follows the field itself; for a 10-byte packet it is 10 + 24 = 34.
    PutLE(out, uint32_t(length + kPacketLogRecordOverhead), 4);
    PutTime(out, time);
    PutLE(out, uint64_t(counter), 8);
    if (length > 0)
        out.insert(out.end(), packet, packet + length);
    return true;
}

void WritePacketLogHeader(vexlExtraLog& log) {
    // The counter is read before the wall clock, matching the order the record layout states.
    const int64_t counter = platform::MonotonicNs();
    const PacketLogTime now = PacketLogTimeNow();
    const std::vector<uint8_t> header = BuildPacketLogHeader(PacketLogDateText(now), now, counter);
    log.WriteBytes(header.data(), header.size());
}

void WritePacketLogRecord(vexlExtraLog& log, const uint8_t* packet, size_t length) {
    const int64_t counter = platform::MonotonicNs();
    std::vector<uint8_t> record;
    // A refused packet is dropped without writing anything to the log.
    if (BuildPacketLogRecord(packet, length, PacketLogTimeNow(), counter, record))
        log.WriteBytes(record.data(), record.size());
}
