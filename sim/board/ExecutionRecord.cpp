// Writing the execution record.
#include "ExecutionRecord.h"

#include <cerrno>
#include <cinttypes>

namespace boardsim {

int ExecutionRecord::Open(const std::string& path, uint32_t startMs, uint64_t maxLines) {
    Close();
    // "we" opens for writing, truncating the file, with close-on-exec (a glibc extension).
    std::FILE* f = std::fopen(path.c_str(), "we");
    // fopen may fail without setting errno; EIO is reported then.
    if (f == nullptr)
        return errno != 0 ? errno : EIO;
    file_ = f;
    path_ = path;
    startMs_ = startMs;
    lines_ = 0;
    maxLines_ = maxLines;
    // The header is counted as the first line, so maxLines includes it.
    std::fprintf(file_, "%s\n", kHeader);
    ++lines_;
    std::fflush(file_);
    return 0;
}

void ExecutionRecord::Close() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    path_.clear();
    dirty_ = false;
}

// At exactly maxLines_ one note is written and lines_ becomes maxLines_ + 1; from then on every
// call returns false without writing. Example: with maxLines 3, the header and two entries bring
// lines_ to 3, and the next entry writes the note instead.
bool ExecutionRecord::Room() {
    if (file_ == nullptr || lines_ > maxLines_)
        return false;
    if (lines_ == maxLines_) {
        std::fprintf(file_, "# record full after %" PRIu64 " lines: nothing more is written\n",
                     lines_);
        ++lines_;
        dirty_ = true;
        return false;
    }
    ++lines_;
    dirty_ = true;
    return true;
}

// Example: startMs 4294967000 and boardMs 200 give an offset of 496 ms.
void ExecutionRecord::Sample(uint32_t boardMs, int32_t moveId, int32_t line,
                             const std::array<int32_t, 4>& d, const std::array<int32_t, 4>& p) {
    if (!Room())
        return;
    // The board's clock is unsigned and wraps; the difference does too.
    std::fprintf(file_, "%" PRIu32 "\t%" PRId32 "\t%" PRId32, uint32_t(boardMs - startMs_), moveId,
                 line);
    for (int32_t v : d)
        std::fprintf(file_, "\t%" PRId32, v);
    for (int32_t v : p)
        std::fprintf(file_, "\t%" PRId32, v);
    std::fputc('\n', file_);
}

void ExecutionRecord::Comment(const std::string& text) {
    if (!Room())
        return;
    std::fprintf(file_, "# %s\n", text.c_str());
}

void ExecutionRecord::Flush() {
    // The file is flushed only if something was written since the last flush; dirty_ is cleared
    // either way.
    if (file_ != nullptr && dirty_)
        std::fflush(file_);
    dirty_ = false;
}

} // namespace boardsim
