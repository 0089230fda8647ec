// Reads a text record one line at a time without trusting it: a line longer
// than kMaxLineBytes or more lines than the caller allows end the reading with
// a message that names the file and the line.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace toolpath {

class RecordLineReader {
public:
    static constexpr size_t kMaxLineBytes = 4096;

    RecordLineReader(std::istream& in, std::string name, uint64_t maxLines);

    // The next line without its end ("\n" or "\r\n"). False at the end of the
    // input, or on an error (Error() is then set).
    bool Next(std::string& line);

    uint64_t LineNumber() const { return lineNumber_; }
    const std::string& Error() const { return error_; }
    // "NAME:LINE: what", for messages about the line just read.
    std::string Where(const std::string& what) const;

private:
    std::istream& in_;
    std::string name_;
    uint64_t maxLines_;
    uint64_t lineNumber_ = 0;
    std::string error_;
};

} // namespace toolpath
