/*
 * Writes planner samples to a file as tab-separated lines. Open writes the header and resets the
 * counters, and Write is then called once per sample. The time column comes from a count of every
 * sample passed in, so leaving out idle lines does not shift later times.
 */
#include "SampleRecorder.h"

bool SampleRecorder::Open(const std::string& path) {
    Close();
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr)
        return false;
    std::fputs("time\texType\tmoveId\tline", file_);
    for (int32_t m = 0; m < kMcMaxMotors; ++m)
        std::fprintf(file_, "\tm%d", m);
    std::fputs("\tstop\n", file_);
    samples_ = lines_ = 0;
    idle_ = true;
    return true;
}

void SampleRecorder::Close() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

void SampleRecorder::Write(const McPlannerSample& sample) {
    // Counted before the file check and before idle samples are skipped, so the time is index
    // times cycleTime; sample 1500 at 0.001 s prints 1.500.
    const uint64_t index = samples_++;
    if (file_ == nullptr)
        return;
    const bool idle = sample.exType == kExNone;
    // Only an idle sample that follows another idle one is skipped, so the first idle sample after
    // motion is written. idle_ starts true, so idle samples at the very start are left out.
    const bool skip = idle && idle_;
    idle_ = idle;
    if (skip)
        return;
    // Past kMaxLines a marker line is written and the file is closed, so later calls return at the
    // file check.
    if (++lines_ > kMaxLines) {
        std::fputs("# the recording ends here: too long\n", file_);
        Close();
        return;
    }
    uint32_t stop = 0;
    for (int32_t m = 0; m < kMcMaxMotors; ++m)
        stop |= sample.stopRequest[m] != 0 ? 1u << m : 0u;
    std::fprintf(file_, "%.3f\t%d\t%d\t%d", static_cast<double>(index) * sample.cycleTime,
                 sample.exType, sample.moveId, sample.gcodeLine);
    for (int32_t m = 0; m < kMcMaxMotors; ++m)
        std::fprintf(file_, "\t%.4f", sample.position[m]);
    std::fprintf(file_, "\t%u\n", stop);
}
