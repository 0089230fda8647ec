// A recording of one instance's planner samples, one text line each, for
// checks and for plotting a toolpath: the time from the start of the
// recording, the move type, move id and G-code line, every motor's position
// in counts and the mask of motors whose stop the planner asks about. Idle
// samples are left out except the first after motion, so a job that stands
// still does not fill the disk; the length is bounded all the same.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "HostApiRecords.h"

class SampleRecorder {
public:
    SampleRecorder() = default;
    SampleRecorder(const SampleRecorder&) = delete;
    SampleRecorder& operator=(const SampleRecorder&) = delete;
    ~SampleRecorder() { Close(); }

    // Starts a new file (the header line first); false when it cannot be written.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const McPlannerSample& sample);

    // Enough for well over an hour of motion.
    static constexpr uint64_t kMaxLines = 5000000;

private:
    std::FILE* file_ = nullptr;
    uint64_t samples_ = 0; // every sample since the start, idle ones too
    uint64_t lines_ = 0;
    bool idle_ = true;
};
