// Parsing the packet log.
#include "PacketLogReader.h"

#include <cstdio>
#include <cstring>

namespace packetlog {

namespace {

// Little-endian, up to 8 bytes: 0x34 0x12 read as 2 bytes gives 0x1234.
uint64_t GetLE(const uint8_t* p, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value |= uint64_t(p[i]) << (8 * i);
    return value;
}

// The two padding bytes at 14 and 15 of the 16-byte record are not read.
RecordTime GetTime(const uint8_t* p) {
    RecordTime time;
    time.seconds = int64_t(GetLE(p, 8));
    time.millis = uint16_t(GetLE(p + 8, 2));
    time.minutesWest = int16_t(GetLE(p + 10, 2));
    time.dstFlag = int16_t(GetLE(p + 12, 2));
    return time;
}

// Reads the title line; pos moves past its end marker.
PacketLogParse ParseTitle(const uint8_t* data, size_t length, size_t& pos, std::string& date) {
    const size_t titleLength = std::strlen(kTitle);
    // Only the bytes present are compared, so a short file that starts like the title is
    // TruncatedHeader, while one that differs is NotAPacketLog.
    const size_t compared = length < titleLength ? length : titleLength;
    if (std::memcmp(data, kTitle, compared) != 0)
        return PacketLogParse::NotAPacketLog;
    if (length < titleLength)
        return PacketLogParse::TruncatedHeader;
    pos = titleLength;
    // n counts the date's bytes, so a date of up to kPacketLogMaxDateText bytes is accepted;
    // checking pos + 1 first keeps data[pos + 1] inside the buffer.
    for (size_t n = 0; n <= kPacketLogMaxDateText; ++n, ++pos) {
        if (pos + 1 >= length)
            return PacketLogParse::TruncatedHeader;
        if (data[pos] == '\r' && data[pos + 1] == '\n') {
            date.assign(reinterpret_cast<const char*>(data) + titleLength, n);
            pos += 2;
            if (pos >= length)
                return PacketLogParse::TruncatedHeader;
            // The CRLF must be followed by the end marker byte; anything else means this is not a
            // packet log.
            return data[pos++] == kTitleEnd ? PacketLogParse::Ok : PacketLogParse::NotAPacketLog;
        }
    }
    return PacketLogParse::NotAPacketLog;
}

} // namespace

PacketLogParse ParsePacketLog(const uint8_t* data, size_t length, PacketLogContents& out) {
    out = PacketLogContents{};
    // An empty file counts as a truncated header, so the program prints nothing and exits with 1.
    if (data == nullptr || length == 0)
        return PacketLogParse::TruncatedHeader;
    size_t pos = 0;
    if (PacketLogParse rc = ParseTitle(data, length, pos, out.dateText); rc != PacketLogParse::Ok)
        return rc;
    // The fixed part after the title is 32 bytes: the 16-byte time, then the frequency and the
    // counter at 8 bytes each.
    if (length - pos < kTimeSize + 16)
        return PacketLogParse::TruncatedHeader;
    out.time = GetTime(data + pos);
    out.frequency = int64_t(GetLE(data + pos + kTimeSize, 8));
    out.counter = int64_t(GetLE(data + pos + kTimeSize + 8, 8));
    pos += kTimeSize + 16;
    // Set after the header, so a log with no records parses as Ok and still prints its title.
    out.parsedBytes = pos;

    while (pos < length) {
        if (length - pos < 4)
            return PacketLogParse::TruncatedRecord;
        const uint64_t recordLength = GetLE(data + pos, 4);
        pos += 4;
        // Checked before any subtraction: an 8-byte packet has recordLength 32, and anything under
        // 24 or over 24 + 65536 is refused.
        if (recordLength < kRecordOverhead || recordLength > kRecordOverhead + kMaxPacket)
            return PacketLogParse::BadRecordLength;
        if (length - pos < recordLength)
            return PacketLogParse::TruncatedRecord;
        PacketLogRecord record;
        record.time = GetTime(data + pos);
        record.counter = int64_t(GetLE(data + pos + kTimeSize, 8));
        const uint8_t* bytes = data + pos + kRecordOverhead;
        // The packet is whatever follows the 24-byte overhead, so a record of exactly 24 yields an
        // empty packet.
        record.packet.assign(bytes, bytes + (recordLength - kRecordOverhead));
        out.records.push_back(std::move(record));
        pos += size_t(recordLength);
        // Advanced only after a whole record, so on failure it points at the length field of the
        // damaged record.
        out.parsedBytes = pos;
    }
    return PacketLogParse::Ok;
}

PacketLogParse ReadPacketLogFile(const std::string& path, PacketLogContents& out) {
    out = PacketLogContents{};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return PacketLogParse::CannotRead;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Checked before appending, so memory never grows past the limit; a file of exactly the
        // limit is still read.
        if (data.size() + n > kPacketLogMaxFileSize) {
            std::fclose(file);
            return PacketLogParse::TooLarge;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    // fread returning 0 means either end of file or an error, and ferror tells the two apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return PacketLogParse::CannotRead;
    return ParsePacketLog(data.data(), data.size(), out);
}

const char* PacketLogParseText(PacketLogParse result) {
    switch (result) {
    case PacketLogParse::Ok:
        return "ok";
    case PacketLogParse::NotAPacketLog:
        return "not a packet log";
    case PacketLogParse::TruncatedHeader:
        return "truncated header";
    case PacketLogParse::TruncatedRecord:
        return "truncated record";
    case PacketLogParse::BadRecordLength:
        return "bad record length";
    case PacketLogParse::CannotRead:
        return "cannot read";
    case PacketLogParse::TooLarge:
        return "too large";
    }
    // Reached only for a value outside the enumeration.
    return "unknown";
}

} // namespace packetlog
