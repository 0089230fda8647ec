// Reading the planner's recording (written by the host stand-in's sample
// recorder) and the board's execution record. Both are tab-separated text with
// '#' comment lines; a malformed line refuses the whole file with a message
// naming the file and the line.
#pragma once

#include <istream>
#include <string>

#include "Recordings.h"

namespace toolpath {

// The recorder stops at 5 000 000 lines; a whole recording must fit.
constexpr size_t kMaxSamples = 5000000;
constexpr size_t kMaxEntries = 5000000;
// Comments and events are bounded with the data: twice the data lines.
constexpr uint64_t kMaxRecordLines = 2 * kMaxSamples + 1000;
constexpr int kMaxPlannerMotors = 16;
constexpr size_t kMaxEventMarks = 100000;

// name is the file's name in messages.
bool ReadPlannerRecording(std::istream& in, const std::string& name, PlannerRecording& recording,
                          std::string& error);
bool ReadBoardRecord(std::istream& in, const std::string& name, BoardRecord& record,
                     std::string& error);

// The same from a file; a file that cannot be opened is an error too.
bool ReadPlannerRecordingFile(const std::string& path, PlannerRecording& recording,
                              std::string& error);
bool ReadBoardRecordFile(const std::string& path, BoardRecord& record, std::string& error);

} // namespace toolpath
