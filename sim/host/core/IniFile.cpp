/*
 * Keeps an INI text as a vector of parsed lines, each holding its raw text beside its kind, name
 * and value, so Serialise writes every untouched line back exactly as read. Parse splits the text
 * and classifies each line through ParseLine. Get and Set scan the lines in order, tracking which
 * section the scan is in. Set rewrites only the raw text of the line it changes or inserts. The
 * IsStorable checks refuse names and values that would not parse back to the same line.
 */
#include "IniFile.h"

#include <cctype>
#include <limits>

namespace {

constexpr size_t kMaxNameLength = 256;

std::string_view Trim(std::string_view s) {
    size_t begin = 0;
    // The casts to unsigned char keep bytes above 127 from reaching isspace or tolower as negative
    // values, which those functions do not accept.
    while (begin < s.size() && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    size_t end = s.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool HasLineBreakOrNul(std::string_view s) {
    // The explicit length 3 keeps the NUL in the set; a view built from the literal alone would
    // end at that NUL and hold only the two line breaks.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

IniFile::Line IniFile::ParseLine(std::string_view raw) {
    Line line;
    line.raw = std::string(raw);
    const std::string_view text = Trim(raw);
    if (text.empty()) {
        line.kind = Line::Kind::Blank;
    } else if (text.front() == ';' || text.front() == '#') {
        line.kind = Line::Kind::Comment;
    } else if (text.front() == '[') {
        const size_t close = text.find(']');
        // Without a closing bracket the line stays Other and is never matched; text after the ']'
        // is not part of the name, so "[a] x" names section "a".
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = std::string(Trim(text.substr(1, close - 1)));
        }
    } else {
        const size_t eq = text.find('=');
        // eq > 0 refuses a line such as "=x"; since text is trimmed and starts with a non-space,
        // the key name can never be empty.
        if (eq != std::string_view::npos && eq > 0) {
            line.kind = Line::Kind::Entry;
            line.name = std::string(Trim(text.substr(0, eq)));
            line.value = std::string(Trim(text.substr(eq + 1)));
        }
    }
    return line;
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // Stripping the '\r' lets CRLF files parse the same as LF ones; Serialise writes only
        // '\n', so such files come back with LF endings.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        ini.lines_.push_back(ParseLine(raw));
        // A final '\n' adds no empty line: "a\n" gives one line and "a\n\n" gives two, and the
        // '\n' that Serialise puts after each line restores both texts.
        pos = last ? end : end + 1;
    }
    return ini;
}

std::string IniFile::Serialise() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += '\n';
    }
    return out;
}

long IniFile::FindEntry(std::string_view section, std::string_view key) const {
    // Entries before the first header never match because inSection starts false; a header that
    // repeats a section enters that section again.
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Section)
            inSection = EqualNoCase(line.name, section);
        else if (inSection && line.kind == Line::Kind::Entry && EqualNoCase(line.name, key))
            return static_cast<long>(i);
    }
    return -1;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    const long index = FindEntry(section, key);
    if (index < 0)
        return std::nullopt;
    return lines_[static_cast<size_t>(index)].value;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    value = Trim(value);
    if (!IsStorableSection(section) || !IsStorableKey(key) || !IsStorableValue(value))
        return false;

    const long existing = FindEntry(section, key);
    if (existing >= 0) {
        Line& line = lines_[static_cast<size_t>(existing)];
        line.value = std::string(value);
        // raw is rebuilt from the stored name, so the file's spelling of the key survives but its
        // spacing around '=' does not.
        line.raw = line.name + "=" + line.value;
        return true;
    }

    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.name = std::string(key);
    entry.value = std::string(value);
    entry.raw = entry.name + "=" + entry.value;

    // After the last entry (or the header) of the section, so that a blank
    // line or comment that closes the section stays below the new key.
    long insertAfter = -1;
    // Trace: "[A]" at 0, "k=1" at 1 and a comment at 2 give insertAfter 1, so the new line goes in
    // at 2, above the comment. In a repeated section, only the first header can set the point, and
    // entries in later blocks then move it on.
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Section) {
            inSection = EqualNoCase(line.name, section);
            if (inSection && insertAfter < 0)
                insertAfter = static_cast<long>(i);
        } else if (inSection && line.kind == Line::Kind::Entry) {
            insertAfter = static_cast<long>(i);
        }
    }
    if (insertAfter >= 0) {
        lines_.insert(lines_.begin() + insertAfter + 1, std::move(entry));
        return true;
    }

    // The blank separator is skipped for an empty file or for one that already ends in a blank
    // line.
    if (!lines_.empty() && lines_.back().kind != Line::Kind::Blank)
        lines_.push_back(ParseLine(""));
    lines_.push_back(ParseLine("[" + std::string(section) + "]"));
    lines_.push_back(std::move(entry));
    return true;
}

bool IniFile::IsStorableSection(std::string_view section) {
    // Each rule keeps a written header parsing back to the same name: surrounding spaces would be
    // trimmed away, line breaks would split the line, and ']' would close the header early.
    return !section.empty() && section.size() <= kMaxNameLength && Trim(section) == section &&
           !HasLineBreakOrNul(section) && section.find(']') == std::string_view::npos;
}

bool IniFile::IsStorableKey(std::string_view key) {
    // A key holding '=' would split at the wrong place, and a leading '[', ';' or '#' would read
    // back as a header or a comment.
    return !key.empty() && key.size() <= kMaxNameLength && Trim(key) == key &&
           !HasLineBreakOrNul(key) && key.find('=') == std::string_view::npos &&
           key.front() != '[' && key.front() != ';' && key.front() != '#';
}

bool IniFile::IsStorableValue(std::string_view value) {
    // Surrounding whitespace needs no check because Set trims the value first, and '=' is allowed
    // because parsing splits at the first one.
    return !HasLineBreakOrNul(value);
}

std::optional<int32_t> IniFile::ParseWholeInt(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At most ten digits keep the magnitude below 10^10, inside int64, so only the range test can
    // fail later; leading zeros count, so "00000000001" is refused.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // The sign is applied before the range test, so "-2147483648" passes while "2147483648" is
    // refused.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}
