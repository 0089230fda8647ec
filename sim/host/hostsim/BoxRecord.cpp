/*
 * Follows a growing file of tab-separated box records. Each ReadNew reopens the file, seeks to
 * offset_, reads at most kMaxReadPerCall bytes and parses each complete line with ParseBoxLine,
 * counting lines that fail in malformed_. offset_ moves only past the lines it consumed, so a
 * partly written last line is read again whole on the next call. FormatBox renders a record on one
 * display line.
 */
#include "BoxRecord.h"

#include <fstream>

namespace {

// A box line is a few hundred bytes; a longer one is not a box record.
constexpr size_t kMaxLineLength = 64 * 1024;
// Caps one call's read; the rest of the file comes on later calls.
constexpr size_t kMaxReadPerCall = 4 * 1024 * 1024;

// Turns each line break, CRLF counted as one, into " / " and other control characters into spaces.
// For example, "a\r\nb" becomes "a / b".
std::string OneLine(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r')
            out += " / ";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += ' ';
        else
            out += c;
    }
    return out;
}

} // namespace

std::string UnescapeBoxField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char next = field[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::optional<BoxEntry> ParseBoxLine(std::string_view line) {
    // Drops the CR of CRLF line endings.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::vector<std::string_view> fields;
    size_t pos = 0;
    // Stops at four fields, so fields[3] holds the rest of the line. A line with only two tabs
    // gives three fields and is refused.
    while (fields.size() < 4) {
        const size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(pos));
            break;
        }
        fields.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
    if (fields.size() < 4)
        return std::nullopt;
    // Anything after a fourth tab belongs to fields a later writer may add.
    const size_t extra = fields[3].find('\t');
    if (extra != std::string_view::npos)
        fields[3] = fields[3].substr(0, extra);
    return BoxEntry{UnescapeBoxField(fields[0]), UnescapeBoxField(fields[1]),
                    UnescapeBoxField(fields[2]), UnescapeBoxField(fields[3])};
}

std::string FormatBox(const BoxEntry& box) {
    return "[" + OneLine(box.caption) + "] " + OneLine(box.text) + " -> " + OneLine(box.answer);
}

std::vector<BoxEntry> BoxRecordReader::ReadNew() {
    std::vector<BoxEntry> boxes;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return boxes;
    in.seekg(static_cast<std::streamoff>(offset_));
    if (!in)
        return boxes;
    std::string chunk(kMaxReadPerCall, '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // gcount is the number of bytes actually read, which is fewer near the end of the file.
    chunk.resize(static_cast<size_t>(in.gcount()));

    size_t pos = 0;
    while (pos < chunk.size()) {
        const size_t end = chunk.find('\n', pos);
        if (end == std::string::npos) {
            // The writer has not finished this line; unless it can never fit.
            if (chunk.size() - pos > kMaxLineLength) {
                ++malformed_;
                pos = chunk.size();
            }
            break;
        }
        const std::string_view line(chunk.data() + pos, end - pos);
        const std::optional<BoxEntry> box =
            line.size() <= kMaxLineLength ? ParseBoxLine(line) : std::nullopt;
        if (box)
            boxes.push_back(*box);
        else
            ++malformed_;
        pos = end + 1;
    }
    // Only whole consumed lines move the offset.
    offset_ += pos;
    return boxes;
}
