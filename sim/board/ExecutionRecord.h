// The execution record: a text file with one tab-separated line per timed
// entry the board executed (board ms since the record began, move id,
// G-code line, the four deltas, the four positions after it) and comment
// lines for markers and events. Plot and comparison tools read it, so the
// format is fixed. Bounded: after kMaxLines lines one last comment says so
// and nothing more is written.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace boardsim {

class ExecutionRecord {
public:
    static constexpr uint64_t kMaxLines = 10000000;
    static constexpr const char* kHeader = "ms\tmoveId\tline\td0\td1\td2\td3\tp0\tp1\tp2\tp3";

    ExecutionRecord() = default;
    ~ExecutionRecord() { Close(); }
    ExecutionRecord(const ExecutionRecord&) = delete;
    ExecutionRecord& operator=(const ExecutionRecord&) = delete;

    // Creates (or empties) the file and writes the header; the record's
    // clock starts at startMs. 0 or an errno value; an open record is
    // closed first. maxLines (header included) is for tests of the bound.
    int Open(const std::string& path, uint32_t startMs, uint64_t maxLines = kMaxLines);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    void Sample(uint32_t boardMs, int32_t moveId, int32_t line,
                const std::array<int32_t, 4>& deltas, const std::array<int32_t, 4>& positions);
    // "# " and the text.
    void Comment(const std::string& text);
    // The board clock restarted at 0 after boardMs: the record's own time
    // runs on without a step back.
    void Rebase(uint32_t boardMs) { startMs_ -= boardMs; }
    // Writes out what is buffered, so readers see the record so far.
    void Flush();

private:
    // Counts a line; false once the bound is reached (after its note).
    bool Room();

    std::FILE* file_ = nullptr;
    std::string path_;
    uint32_t startMs_ = 0;
    uint64_t lines_ = 0;
    uint64_t maxLines_ = kMaxLines;
    bool dirty_ = false;
};

} // namespace boardsim
