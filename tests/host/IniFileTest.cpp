/*
 * Checks IniFile, which parses text into sections and `key=value` entries and keeps every line as
 * written, so that `Serialise` gives back its input unchanged. `Get` looks a value up, ignoring
 * case in section and key names and trimming the value. `Set` rewrites one entry's line or appends
 * a new entry or section, and refuses any name or value that would change how the file parses.
 * `ParseWholeInt` reads strict 32-bit decimal integers. The tests parse fresh text each time,
 * except where `Set` and `Get` are chained to show that a write is seen by a later read.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The profile mixes `;` and `#` comments, spaces around `=`, a blank line, a padded value and a
// line with no `=`, so every test sees these pass through untouched.
const char* const kProfile = "; written by hand\n"
                             "[VEXL-Zentrel-USB]\n"
                             "Debug = 3\n"
                             "# the log goes to the host\n"
                             "DebugDevice=2\n"
                             "\n"
                             "[Other]\n"
                             "Name =  Mill one  \n"
                             "a line that is no entry\n";

TEST(IniFile, SerialisesWhatItParsedUnchanged) {
    // Round trip: nothing is normalised on parse, so comments, spacing and the stray line come
    // back byte for byte.
    EXPECT_EQ(IniFile::Parse(kProfile).Serialise(), kProfile);
}

TEST(IniFile, RewritingAValueChangesOnlyItsLine) {
    IniFile ini = IniFile::Parse(kProfile);
    // `Set` on an existing key returns true and replaces only that line; `Debug = 3` keeps its
    // spaces because it was not written.
    ASSERT_TRUE(ini.Set("VEXL-Zentrel-USB", "DebugDevice", "1"));
    EXPECT_EQ(ini.Serialise(), "; written by hand\n"
                               "[VEXL-Zentrel-USB]\n"
                               "Debug = 3\n"
                               "# the log goes to the host\n"
                               "DebugDevice=1\n"
                               "\n"
                               "[Other]\n"
                               "Name =  Mill one  \n"
                               "a line that is no entry\n");
}

TEST(IniFile, NamesCompareIgnoringCaseAndValuesAreTrimmed) {
    IniFile ini = IniFile::Parse(kProfile);
    EXPECT_EQ(ini.Get("vexl-zentrel-usb", "DEBUG"), "3");
    // The file holds `Name =  Mill one  `, but `Get` trims both ends; `Serialise` still keeps the
    // padding.
    EXPECT_EQ(ini.Get("OTHER", "name"), "Mill one");
    // Keys are looked up only in the named section, so `Debug` from another section is not found.
    EXPECT_EQ(ini.Get("Other", "Debug"), std::nullopt);
    EXPECT_EQ(ini.Get("Missing", "Debug"), std::nullopt);

    // Setting in another case updates the key in place, in the file's spelling.
    ASSERT_TRUE(ini.Set("vexl-ZENTREL-usb", "debug", "5"));
    EXPECT_EQ(ini.Get("VEXL-Zentrel-USB", "Debug"), "5");
    // A rewritten line is written as `key=value` with no spaces, so `Debug = 3` becomes `Debug=5`.
    EXPECT_NE(ini.Serialise().find("Debug=5\n"), std::string::npos);
    // No lowercase `debug` anywhere shows that the key keeps the file's spelling, not the
    // caller's.
    EXPECT_EQ(ini.Serialise().find("debug"), std::string::npos);
}

TEST(IniFile, NewKeysGoToTheEndOfTheirSectionAndNewSectionsToTheEnd) {
    IniFile ini = IniFile::Parse(kProfile);
    // The new key goes after the section's last entry and before the blank line that separates it
    // from `[Other]`.
    ASSERT_TRUE(ini.Set("VEXL-Zentrel-USB", "LastDevice", "4"));
    // The value `" 3 "` is trimmed to `3`; the new section is appended after a blank line.
    ASSERT_TRUE(ini.Set("Axes", "Count", " 3 "));
    EXPECT_EQ(ini.Serialise(), "; written by hand\n"
                               "[VEXL-Zentrel-USB]\n"
                               "Debug = 3\n"
                               "# the log goes to the host\n"
                               "DebugDevice=2\n"
                               "LastDevice=4\n"
                               "\n"
                               "[Other]\n"
                               "Name =  Mill one  \n"
                               "a line that is no entry\n"
                               "\n"
                               "[Axes]\n"
                               "Count=3\n");
    // An empty file stays empty.
    EXPECT_EQ(IniFile::Parse("").Serialise(), "");
    IniFile empty;
    // With no earlier lines, the first section gets no blank line in front of it.
    ASSERT_TRUE(empty.Set("S", "k", "v"));
    EXPECT_EQ(empty.Serialise(), "[S]\nk=v\n");
}

TEST(IniFile, ASectionThatAppearsTwiceIsOneSection) {
    // `[a]` joins `[A]` because section names ignore case; of the two `x` entries the first is
    // read.
    IniFile ini = IniFile::Parse("[A]\nx=1\n[B]\ny=2\n[a]\nz=3\nx=9\n");
    EXPECT_EQ(ini.Get("A", "z"), "3");
    EXPECT_EQ(ini.Get("A", "x"), "1"); // the first of a repeated key wins
    ASSERT_TRUE(ini.Set("A", "w", "4"));
    // The new key lands at the end of the later `[a]` block, the last part of that section in the
    // file.
    EXPECT_EQ(ini.Serialise(), "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\nx=9\nw=4\n");
}

TEST(IniFile, ReadsWindowsLineEndings) {
    // The `\r` of a CRLF line is not part of the value.
    IniFile ini = IniFile::Parse("[S]\r\nKey=Value\r\n");
    EXPECT_EQ(ini.Get("S", "Key"), "Value");
}

// Each case tries to smuggle in `=`, `]`, a line break, an empty name, a leading space, or a
// leading `;` or `[`; each would be read back differently or start a new line.
TEST(IniFile, RefusesWhatWouldBreakTheFile) {
    IniFile ini = IniFile::Parse(kProfile);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "a=b", "1"},    {"S", "", "1"},     {"", "k", "1"},   {"S]", "k", "1"},
        {"S", "k", "1\n[X]"}, {"S\n", "k", "1"},  {"S", " k", "1"}, {"S", ";k", "1"},
        {"S", "[k", "1"},     {"S", "k", "a\rb"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ini.Set(c.section, c.key, c.value))
            << "[" << c.section << "] " << c.key << "=" << c.value;
    }
    // Refused writes leave the file exactly as parsed.
    EXPECT_EQ(ini.Serialise(), kProfile);
}

// Only an optional sign and decimal digits, with surrounding spaces, are accepted; hex, fractions,
// inner spaces and values outside int32 are refused.
TEST(IniFile, WholeIntegersOnly) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+3", 3},
        {" 42 ", 42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::ParseWholeInt(c.text), c.value) << "'" << c.text << "'";
}

} // namespace
