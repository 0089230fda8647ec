/*
 * Reads lines with bounds. Next pulls bytes straight from the stream buffer up to '\n', counts
 * lines, and refuses the input once the line count or a line's length passes its limit. The first
 * error is kept, so every later Next returns false and Error() still holds that message. Where
 * prefixes a message with the name and the current line number.
 */
#include "RecordLineReader.h"

#include <cstdio>
#include <utility>

namespace toolpath {

RecordLineReader::RecordLineReader(std::istream& in, std::string name, uint64_t maxLines)
    : in_(in), name_(std::move(name)), maxLines_(maxLines) {}

bool RecordLineReader::Next(std::string& line) {
    line.clear();
    if (!error_.empty())
        return false;
    std::streambuf* buffer = in_.rdbuf();
    if (buffer == nullptr)
        return false;
    int c = buffer->sbumpc();
    if (c == EOF)
        return false;
    // The count rises only when a line has at least one byte, so the end of input after a final
    // '\n' does not count as a line.
    if (++lineNumber_ > maxLines_) {
        error_ = name_ + ": more than " + std::to_string(maxLines_) + " lines";
        return false;
    }
    // One byte of room for a '\r' that ends the line.
    while (c != EOF && c != '\n') {
        // Checking before the push lets a line reach kMaxLineBytes + 1 bytes, which is room for a
        // trailing '\r'. The check after stripping refuses anything still too long.
        if (line.size() > kMaxLineBytes) {
            error_ = Where("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
            return false;
        }
        line.push_back(static_cast<char>(c));
        c = buffer->sbumpc();
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kMaxLineBytes) {
        error_ = Where("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
        return false;
    }
    return true;
}

std::string RecordLineReader::Where(const std::string& what) const {
    return name_ + ":" + std::to_string(lineNumber_) + ": " + what;
}

} // namespace toolpath
