// The board's execution record: "ms moveId line d0..d3 p0..p3", one line per
// executed 1 ms entry, with comment lines that mark events.
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "FieldParsing.h"
#include "RecordLineReader.h"
#include "RecordReaders.h"

namespace toolpath {

namespace {

// The header must equal this text exactly, tabs included.
constexpr const char* kHeader = "ms\tmoveId\tline\td0\td1\td2\td3\tp0\tp1\tp2\tp3";
// The columns are ms, moveId and line, then one delta and one position for each board motor.
constexpr size_t kColumns = 3 + 2 * kBoardMotors;

// The caller has already checked that there are exactly kColumns fields. On failure, why names the
// first bad field, and entry may be left partly filled.
bool ParseEntry(const std::vector<std::string_view>& fields, BoardEntry& entry, std::string& why) {
    constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
    constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
    constexpr auto kMaxPosition = static_cast<int64_t>(kMaxAbsPosition);
    if (!ParseInteger(fields[0], 0, std::numeric_limits<int64_t>::max(), entry.ms)) {
        why = "the time is not a number of milliseconds";
        return false;
    }
    // The G-code line is range-checked like the move id but is not kept.
    int64_t moveId = 0, unused = 0;
    if (!ParseInteger(fields[1], kInt32Min, kInt32Max, moveId) ||
        !ParseInteger(fields[2], kInt32Min, kInt32Max, unused)) {
        why = "the move id or G-code line is not a 32-bit integer";
        return false;
    }
    entry.moveId = static_cast<int32_t>(moveId);
    for (int m = 0; m < kBoardMotors; ++m) {
        int64_t delta = 0;
        if (!ParseInteger(fields[3 + m], kInt32Min, kInt32Max, delta)) {
            why = "the step delta d" + std::to_string(m) + " is not a 32-bit integer";
            return false;
        }
        entry.delta[m] = static_cast<int32_t>(delta);
        // Positions are parsed as 64-bit values and bounded by kMaxAbsPosition on both sides.
        if (!ParseInteger(fields[3 + kBoardMotors + m], -kMaxPosition, kMaxPosition,
                          entry.position[m])) {
            why = "the position p" + std::to_string(m) + " is not a number of steps";
            return false;
        }
    }
    return true;
}

// "# stop", "# underrun", "# sync active 0x..", "# flush"; other comments are notes.
bool EventOf(std::string_view comment, BoardEvent& kind) {
    // This drops the '#' that IsComment found. The event is then the first word after any spaces,
    // so "#stop" and "# sync active 0x.." both match.
    comment.remove_prefix(1);
    while (!comment.empty() && comment.front() == ' ')
        comment.remove_prefix(1);
    const std::string_view word = comment.substr(0, comment.find(' '));
    const struct {
        std::string_view word;
        BoardEvent kind;
    } events[] = {{"stop", BoardEvent::Stop},
                  {"underrun", BoardEvent::Underrun},
                  {"sync", BoardEvent::Sync},
                  {"flush", BoardEvent::Flush}};
    for (const auto& event : events) {
        if (word == event.word) {
            kind = event.kind;
            return true;
        }
    }
    return false;
}

} // namespace

bool ReadBoardRecord(std::istream& in, const std::string& name, BoardRecord& record,
                     std::string& error) {
    // Starting from an empty record means a failed read leaves no entries from an earlier call.
    record = BoardRecord{};
    RecordLineReader reader(in, name, kMaxRecordLines);
    std::vector<std::string_view> fields;
    std::string line;
    std::string why;
    bool header = false;
    while (reader.Next(line)) {
        if (line.empty())
            continue;
        if (IsComment(line)) {
            BoardEvent kind;
            // Event comments before the header are ignored. After it, every event is counted, but
            // only the first kMaxEventMarks are kept, each with the number of entries read so far,
            // which is the index the next entry will take.
            if (header && EventOf(line, kind)) {
                ++record.eventCounts[static_cast<size_t>(kind)];
                if (record.events.size() < kMaxEventMarks)
                    record.events.push_back({kind, record.entries.size()});
            }
            continue;
        }
        if (!header) {
            if (line != kHeader) {
                error = reader.Where("the header is not \"ms, moveId, line, d0..d3, p0..p3\" "
                                     "separated by tabs");
                return false;
            }
            header = true;
            continue;
        }
        // SplitFields stops one field past kColumns, so the message can tell too many fields from
        // too few.
        if (!SplitFields(line, kColumns, fields) || fields.size() != kColumns) {
            error = reader.Where(fields.size() > kColumns
                                     ? "more than " + std::to_string(kColumns) + " fields"
                                     : std::to_string(fields.size()) + " fields, the header has " +
                                           std::to_string(kColumns));
            return false;
        }
        BoardEntry entry;
        if (!ParseEntry(fields, entry, why)) {
            error = reader.Where(why);
            return false;
        }
        // Equal times pass; only a time that decreases fails the read.
        if (!record.entries.empty() && entry.ms < record.entries.back().ms) {
            error = reader.Where("the time goes back");
            return false;
        }
        // This is checked before the push, so at most kMaxEntries entries are kept and one more
        // fails the read.
        if (record.entries.size() == kMaxEntries) {
            error = reader.Where("more than " + std::to_string(kMaxEntries) + " entries");
            return false;
        }
        record.entries.push_back(entry);
    }
    // A limit or stream error that the line reader recorded ends the loop like a normal end, so it
    // is reported here.
    if (!reader.Error().empty()) {
        error = reader.Error();
        return false;
    }
    // A file with only blank or comment lines fails here, while a header with no entries is a
    // valid empty record.
    if (!header) {
        error = name + ": no header line (ms, moveId, line, d0..d3, p0..p3)";
        return false;
    }
    return true;
}

} // namespace toolpath
