// The job language's window commands: a user at the keyboard of the plug-in's
// windows, and what the user sees of them. A TITLE is one word or a text in
// double quotes.
#include <string>

#include "JobParser.h"
#include "KeyChords.h"

namespace {

struct Spelling {
    const char* word;
    JobVerb verb;
};

constexpr Spelling kWindowVerbs[] = {
    {"expect-window", JobVerb::ExpectWindow},
    {"expect-no-window", JobVerb::ExpectNoWindow},
    {"press-key", JobVerb::PressKey},
    {"expect-pixel", JobVerb::ExpectPixel},
};

constexpr size_t kMaxTitleLength = 256;
constexpr int32_t kMaxPixelOffset = 16383;
constexpr int32_t kMaxTolerance = 255;
constexpr int32_t kWindowWaitMs = 5000;
constexpr int32_t kMaxWindowWaitMs = 60000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimFront(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// Takes the title off the front of `rest`; false when there is none or its
// quote is not closed.
bool TakeTitle(std::string_view* rest, std::string* title) {
    std::string_view s = TrimFront(*rest);
    if (s.empty())
        return false;
    size_t end = 0;
    if (s.front() == '"') {
        end = s.find('"', 1);
        if (end == std::string_view::npos)
            return false;
        *title = std::string(s.substr(1, end - 1));
        ++end;
    } else {
        while (end < s.size() && !IsBlank(s[end]))
            ++end;
        *title = std::string(s.substr(0, end));
    }
    *rest = TrimFront(s.substr(end));
    return true;
}

// A whole number from 0 to `most`, decimal digits only.
bool SmallNumber(std::string_view text, int32_t most, int32_t* out) {
    if (text.empty() || text.size() > 5)
        return false;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > most)
        return false;
    *out = value;
    return true;
}

bool HexColour(std::string_view text, uint64_t* out) {
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() != 6)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + uint64_t(digit);
    }
    *out = value;
    return true;
}

std::string_view TakeWord(std::string_view* rest) {
    std::string_view s = TrimFront(*rest);
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end]))
        ++end;
    *rest = s.substr(end);
    return s.substr(0, end);
}

// X Y RRGGBB [TOLERANCE] after the title.
std::string ParsePixelArguments(std::string_view rest, JobCommand* c) {
    const std::string usage = "expect-pixel needs \"TITLE\" X Y RRGGBB [TOLERANCE]: X and Y 0 "
                              "to " +
                              std::to_string(kMaxPixelOffset) + ", TOLERANCE 0 to " +
                              std::to_string(kMaxTolerance);
    if (!SmallNumber(TakeWord(&rest), kMaxPixelOffset, &c->p1) ||
        !SmallNumber(TakeWord(&rest), kMaxPixelOffset, &c->p2) ||
        !HexColour(TakeWord(&rest), &c->mask))
        return usage;
    c->number = 0;
    const std::string_view tolerance = TakeWord(&rest);
    if (!tolerance.empty() && !SmallNumber(tolerance, kMaxTolerance, &c->number))
        return usage;
    if (!TrimFront(rest).empty())
        return usage;
    return "";
}

} // namespace

bool WindowVerbOf(std::string_view word, JobVerb* verb) {
    for (const Spelling& s : kWindowVerbs) {
        if (word == s.word) {
            *verb = s.verb;
            return true;
        }
    }
    return false;
}

std::string ParseWindowArguments(std::string_view rest, JobCommand* c) {
    if (c->verb == JobVerb::ExpectPixel) {
        if (!TakeTitle(&rest, &c->text) || c->text.empty())
            return ParsePixelArguments("", c);
        if (c->text.size() > kMaxTitleLength)
            return "TITLE longer than " + std::to_string(kMaxTitleLength) + " characters";
        return ParsePixelArguments(rest, c);
    }
    const bool press = c->verb == JobVerb::PressKey;
    const std::string usage = press ? "press-key needs \"TITLE\" KEYS"
                              : c->verb == JobVerb::ExpectWindow
                                  ? "expect-window needs \"TITLE\" [MS (0 to 60000)]"
                                  : "expect-no-window needs \"TITLE\" [MS (0 to 60000)]";
    if (!TakeTitle(&rest, &c->text) || c->text.empty())
        return usage;
    if (c->text.size() > kMaxTitleLength)
        return "TITLE longer than " + std::to_string(kMaxTitleLength) + " characters";
    while (!rest.empty() && IsBlank(rest.back()))
        rest.remove_suffix(1);
    if (press) {
        if (rest.empty())
            return usage;
        std::vector<KeyChord> chords;
        const std::string error = ParseKeyChords(rest, &chords);
        if (!error.empty())
            return "press-key: " + error;
        c->text2 = std::string(rest);
        return "";
    }
    c->withinMs = kWindowWaitMs;
    if (!rest.empty() && !SmallNumber(rest, kMaxWindowWaitMs, &c->withinMs))
        return usage;
    return "";
}
