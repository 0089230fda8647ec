// The record of message boxes that a plug-in raised in an unattended run: one
// line per box, "caption TAB buttons TAB text TAB answer", with line breaks,
// tabs and backslashes escaped as \n, \t and \\ in each field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BoxEntry {
    std::string caption;
    std::string buttons;
    std::string text;
    std::string answer;
};

// One record line (without its '\n'); nothing when it has fewer than four fields.
std::optional<BoxEntry> ParseBoxLine(std::string_view line);
std::string UnescapeBoxField(std::string_view field);
// "[caption] text -> answer" on one line, line breaks shown as " / ".
std::string FormatBox(const BoxEntry& box);

// Follows the record file as the plug-in appends to it.
class BoxRecordReader {
public:
    explicit BoxRecordReader(std::string path) : path_(std::move(path)) {}

    // The boxes of the complete lines added since the last call. A line that
    // cannot be read is counted in Malformed() and skipped.
    std::vector<BoxEntry> ReadNew();
    int Malformed() const { return malformed_; }

private:
    std::string path_;
    uint64_t offset_ = 0;
    int malformed_ = 0;
};
