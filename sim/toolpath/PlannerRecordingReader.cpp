// The planner's recording: "time exType moveId line m0 .. mN-1 stop", one
// line per sample; time, whether the planner stands, the move id and the
// motor positions are kept.
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "FieldParsing.h"
#include "RecordLineReader.h"
#include "RecordReaders.h"

namespace toolpath {

namespace {

// These five columns are in every line besides the motors: the four leading ones and "stop" at the
// end.
constexpr size_t kFixedColumns = 5; // time, exType, moveId, line ... stop
// The first four header columns must have exactly these names, in this order.
constexpr const char* kLeading[] = {"time", "exType", "moveId", "line"};

// Motor columns must be m0, m1, ... in order, between the four leading ones and "stop".
bool ParseHeader(const std::vector<std::string_view>& fields, int& motors, std::string& why) {
    // At least one motor column is required, so a header needs at least six columns.
    if (fields.size() < kFixedColumns + 1) {
        why = "the header has too few columns";
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (fields[i] != kLeading[i]) {
            why =
                "the header's column " + std::to_string(i + 1) + " is not \"" + kLeading[i] + "\"";
            return false;
        }
    }
    if (fields.back() != "stop") {
        why = "the header's last column is not \"stop\"";
        return false;
    }
    // For example, eight header fields give 3 motors, m0 to m2.
    motors = int(fields.size() - kFixedColumns);
    for (int m = 0; m < motors; ++m) {
        // Each name is compared with "m" plus its index, so "m01" or a skipped index fails.
        if (fields[4 + m] != "m" + std::to_string(m)) {
            why = "the header's column " + std::to_string(5 + m) + " is not \"m" +
                  std::to_string(m) + "\"";
            return false;
        }
    }
    return true;
}

bool ParseSample(const std::vector<std::string_view>& fields, int motors, PlannerSample& sample,
                 std::string& why) {
    constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
    constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
    // Times must be finite seconds from 0 to 1e9.
    if (!ParseFinite(fields[0], 0.0, 1e9, sample.time)) {
        why = "the time is not a number of seconds";
        return false;
    }
    const char* const names[] = {"execution type", "move id", "G-code line"};
    // All three integer columns are range-checked the same way. An exType of -1 marks the planner
    // as standing, the move id is kept, and the G-code line is only checked.
    for (size_t i = 1; i < 4; ++i) {
        int64_t value = 0;
        if (!ParseInteger(fields[i], kInt32Min, kInt32Max, value)) {
            why = std::string("the ") + names[i - 1] + " is not a 32-bit integer";
            return false;
        }
        if (i == 1)
            sample.idle = value == -1;
        else if (i == 2)
            sample.moveId = static_cast<int32_t>(value);
    }
    for (int m = 0; m < motors; ++m) {
        double position = 0;
        if (!ParseFinite(fields[4 + m], -kMaxAbsPosition, kMaxAbsPosition, position)) {
            why = "the position of m" + std::to_string(m) + " is not a number of steps";
            return false;
        }
        // Motors beyond the board's are validated but not stored, since a sample holds only
        // kBoardMotors positions.
        if (m < kBoardMotors)
            sample.position[m] = position;
    }
    int64_t stop = 0;
    // The stop bits are checked as an unsigned 32-bit value and then dropped.
    if (!ParseInteger(fields.back(), 0, std::numeric_limits<uint32_t>::max(), stop)) {
        why = "the stop bits are not an unsigned 32-bit number";
        return false;
    }
    return true;
}

} // namespace

bool ReadPlannerRecording(std::istream& in, const std::string& name, PlannerRecording& recording,
                          std::string& error) {
    // The recording is reset first, so a failed read leaves nothing from an earlier call.
    recording = PlannerRecording{};
    RecordLineReader reader(in, name, kMaxRecordLines);
    // The header may have up to kMaxPlannerMotors motor columns; SplitFields fails one column past
    // that.
    const size_t maxColumns = kFixedColumns + kMaxPlannerMotors;
    std::vector<std::string_view> fields;
    std::string line;
    std::string why;
    bool header = false;
    size_t columns = 0;
    while (reader.Next(line)) {
        // Unlike the board's record, comments here carry no events and may appear anywhere, even
        // before the header.
        if (line.empty() || IsComment(line))
            continue;
        if (!header) {
            if (!SplitFields(line, maxColumns, fields)) {
                error = reader.Where("the header has more than " +
                                     std::to_string(kMaxPlannerMotors) + " motor columns");
                return false;
            }
            if (!ParseHeader(fields, recording.motorCount, why)) {
                error = reader.Where(why);
                return false;
            }
            // Every sample line after this must have exactly as many fields as the header.
            columns = fields.size();
            header = true;
            continue;
        }
        if (!SplitFields(line, columns, fields) || fields.size() != columns) {
            error = reader.Where(fields.size() > columns
                                     ? "more than " + std::to_string(columns) + " fields"
                                     : std::to_string(fields.size()) + " fields, the header has " +
                                           std::to_string(columns));
            return false;
        }
        PlannerSample sample;
        if (!ParseSample(fields, recording.motorCount, sample, why)) {
            error = reader.Where(why);
            return false;
        }
        // Equal times pass; only a time that decreases fails the read.
        if (!recording.samples.empty() && sample.time < recording.samples.back().time) {
            error = reader.Where("the time goes back");
            return false;
        }
        // This is checked before the push, so at most kMaxSamples samples are kept.
        if (recording.samples.size() == kMaxSamples) {
            error = reader.Where("more than " + std::to_string(kMaxSamples) + " samples");
            return false;
        }
        recording.samples.push_back(sample);
    }
    if (!reader.Error().empty()) {
        error = reader.Error();
        return false;
    }
    if (!header) {
        error = name + ": no header line (time, exType, moveId, line, m0..., stop)";
        return false;
    }
    // Unlike the board's record, a header with no samples is an error.
    if (recording.samples.empty()) {
        error = name + ": no samples";
        return false;
    }
    return true;
}

} // namespace toolpath
