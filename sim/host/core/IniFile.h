// An INI file kept line by line, so that rewriting one value leaves the
// user's comments, blank lines and ordering as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniFile {
public:
    // Parses the text of a file: "[Section]" lines, "key=value" lines,
    // comments starting with ';' or '#', blank lines. Lines that are none of
    // these are kept as they stand and otherwise ignored.
    static IniFile Parse(std::string_view text);
    std::string Serialise() const;

    // Section and key names compare ignoring ASCII case; values are trimmed.
    // The first matching key wins when a file repeats one.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the value of an existing key in place, or adds the key at the
    // end of its section (adding the section at the end of the file).
    // False, with nothing changed, for names or values the format cannot hold.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    static bool IsStorableSection(std::string_view section);
    static bool IsStorableKey(std::string_view key);
    static bool IsStorableValue(std::string_view value);

    // A whole decimal integer in the int32 range, with an optional sign.
    static std::optional<int32_t> ParseWholeInt(std::string_view text);

private:
    struct Line {
        enum class Kind { Blank, Comment, Section, Entry, Other };
        Kind kind = Kind::Other;
        std::string raw;   // the line as read or last written
        std::string name;  // section or key name
        std::string value; // entries only
    };

    static Line ParseLine(std::string_view raw);
    // Index of the entry for key in section, or -1.
    long FindEntry(std::string_view section, std::string_view key) const;

    std::vector<Line> lines_;
};
