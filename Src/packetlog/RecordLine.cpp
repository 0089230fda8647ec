// Formatting one record: time, counter delta, direction, command, length and
// the decoded fields.
#include "RecordLine.h"

#include <cmath>
#include <cstdio>

#include "CommandCatalogue.h"
#include "FieldList.h"
#include "PacketDecoders.h"
#include "Protocol.h"

namespace packetlog {

namespace {

// Bytes shown in a note about a packet that cannot be decoded, and with --hex.
constexpr size_t kNoteBytes = 32;
// The byte count handed to HexBytes for the --hex column.
constexpr size_t kHexBytes = 1024;
// Beyond these the time record is damaged, not a time.
constexpr int64_t kMaxSeconds = int64_t(1) << 40;
// A zone offset beyond a whole day either way is treated as damage.
constexpr int kMaxMinutesWest = 24 * 60;
constexpr int64_t kSecondsPerDay = 86400;

// The command code as text, each unprintable byte as '.'.
std::string CodeText(const uint8_t* packet) {
    // Reads exactly four bytes; the caller has already checked the length.
    std::string name;
    for (size_t i = 0; i < 4; ++i)
        name += packet[i] >= 0x20 && packet[i] < 0x7F ? char(packet[i]) : '.';
    return name;
}

} // namespace

std::string TimeOfDay(const RecordTime& time) {
    if (time.seconds > kMaxSeconds || time.seconds < -kMaxSeconds ||
        time.minutesWest > kMaxMinutesWest || time.minutesWest < -kMaxMinutesWest)
        return "??:??:??.???";
    // Local time is UTC minus the minutes west, plus an hour when the daylight flag is positive:
    // seconds 3661 with minutesWest -60 gives 7261, that is 02:01:01.
    const int64_t local =
        time.seconds - int64_t(time.minutesWest) * 60 + (time.dstFlag > 0 ? 3600 : 0);
    // The double modulo keeps the result within 0..86399 for times before 1970: local -60 gives
    // 86340, that is 23:59:00.
    const int64_t ofDay = (local % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
    char text[32];
    // Out-of-range milliseconds blank only the fraction; the hours, minutes and seconds are still
    // shown.
    if (time.millis > 999)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.???", int(ofDay / 3600),
                      int(ofDay / 60 % 60), int(ofDay % 60));
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03u", int(ofDay / 3600),
                      int(ofDay / 60 % 60), int(ofDay % 60), unsigned(time.millis));
    return text;
}

std::string CounterDelta(int64_t counter, int64_t previous, int64_t frequency) {
    if (frequency <= 0)
        return "+?us";
    // Wraps through unsigned, as in SecondsBetween, so a backward counter gives a negative delta
    // such as "-12us".
    const int64_t counts = int64_t(uint64_t(counter) - uint64_t(previous));
    const long double micros = (long double)counts * 1e6L / (long double)frequency;
    // The guard keeps llround inside the long long range; at 10 MHz, 150120 counts give
    // "+15012us".
    if (std::fabs(micros) > 9e18L)
        return "+?us";
    char text[32];
    std::snprintf(text, sizeof text, "%+lldus", (long long)std::llround(micros));
    return text;
}

DecodedPacket DecodePacket(const uint8_t* packet, size_t length, Direction direction) {
    DecodedPacket out;
    FieldList fields;
    if (packet == nullptr || length < 4) {
        out.name = "----";
        fields.Raw("short packet: " + HexBytes(packet, packet ? length : 0, kNoteBytes));
        out.fields = fields.Str();
        return out;
    }
    // The code is read only after the length check above.
    const CommandShape* command = FindCommand(proto::GetU32(packet));
    if (command == nullptr) {
        out.name = CodeText(packet);
        fields.Raw("unknown command: " + HexBytes(packet, length, kNoteBytes));
        out.fields = fields.Str();
        return out;
    }
    out.name = command->name;
    const PacketView view(packet, length);
    // A sent packet whose length does not suit the request layout, as FitsRequest judges, skips
    // the next two branches and is reported as an unexpected length.
    if (direction == Direction::Sent && FitsRequest(*command, length)) {
        command->request(view, fields);
    } else if (direction == Direction::Received && FitsReply(*command, length)) {
        // A received packet shorter than the full response, but not a board message or an older
        // response size, is taken as an ACK or refusal and shows only its status.
        if (command->boardMessage || length == command->responseSize ||
            length == command->olderResponseSize)
            command->response(view, fields);
        else
            DecodeAck(view, fields);
    } else if (FitsRequest(*command, length) && FitsReply(*command, length)) {
        fields.Hex("word", view.U32(4));
        fields.Raw("(request or ACK)");
    } else {
        fields.Raw("unexpected length: " + HexBytes(packet, length, kNoteBytes));
    }
    out.fields = fields.Str();
    return out;
}

std::string RecordLine(const PacketLogRecord& record, int64_t previousCounter, int64_t frequency,
                       Direction direction, const LineOptions& options) {
    const std::vector<uint8_t>& bytes = record.packet;
    const DecodedPacket decoded = DecodePacket(bytes.data(), bytes.size(), direction);
    char head[96];
    // Fixed widths line up the columns: the delta right-aligned in 9, the name left-aligned in 4,
    // the length in 3; snprintf cuts a head that would overflow the 96 bytes.
    std::snprintf(head, sizeof head, "%s %9s %s %-4s %3zu", TimeOfDay(record.time).c_str(),
                  CounterDelta(record.counter, previousCounter, frequency).c_str(),
                  DirectionMark(direction), decoded.name.c_str(), bytes.size());
    std::string line = head;
    if (!decoded.fields.empty())
        line += ' ' + decoded.fields;
    if (options.hex)
        line += " hex: " + HexBytes(bytes.data(), bytes.size(), kHexBytes);
    return line;
}

} // namespace packetlog
