// The job language's board commands: a control line to a board stand-in's
// Unix-domain socket, and checks of the board's status.
#include <cctype>
#include <cstdlib>
#include <string>

#include "BoardStatus.h"
#include "JobParser.h"

namespace {

struct Spelling {
    const char* word;
    JobVerb verb;
};

// BoardVerbOf scans this table in order and takes the first exact, case-sensitive match.
constexpr Spelling kBoardVerbs[] = {
    {"board", JobVerb::Board},
    {"expect-board", JobVerb::ExpectBoard},
    {"expect-board-bit", JobVerb::ExpectBoardBit},
    {"expect-board-at-planner", JobVerb::ExpectBoardAtPlanner},
    {"motion-report", JobVerb::MotionReport},
};

// The board answers its polling plug-in within a few ticks; a check of its
// state gives it this long unless the job says otherwise.
constexpr int32_t kBoardWaitMs = 2000;
// The cap on every MS argument a board check accepts through WaitTime.
constexpr int32_t kMaxBoardWaitMs = 60000;
// A check against the planner waits for the motion to end as well.
constexpr int32_t kPlannerWaitMs = 20000;

// Takes the number BoardNumber reads and refuses values above 60000. Any text containing x or X is
// also refused, whatever BoardNumber makes of it, so only non-hex spellings count as milliseconds.
bool WaitTime(std::string_view text, int32_t* out) {
    const std::optional<uint64_t> value = BoardNumber(text);
    if (!value || *value > uint64_t(kMaxBoardWaitMs) || text.find_first_of("xX") != text.npos)
        return false;
    *out = static_cast<int32_t>(*value);
    return true;
}

} // namespace

bool BoardVerbOf(std::string_view word, JobVerb* verb) {
    for (const Spelling& s : kBoardVerbs) {
        if (word == s.word) {
            *verb = s.verb;
            return true;
        }
    }
    return false;
}

// words[0] is the verb and words[1] the socket path, which goes to text. withinMs gets the 2000 ms
// default before each case may overwrite it. The result is empty on success, otherwise the message
// to report.
std::string ParseBoardArguments(const std::vector<std::string_view>& words, std::string_view rest,
                                JobCommand* c) {
    const std::string name(words[0]);
    const size_t argc = words.size() - 1;
    if (argc < 1)
        return name + " needs SOCKET first";
    if (words[1].size() > kMaxBoardSocketPath)
        return name + ": SOCKET path longer than " + std::to_string(kMaxBoardSocketPath) +
               " characters";
    c->text = std::string(words[1]);
    c->withinMs = kBoardWaitMs;
    switch (c->verb) {
    case JobVerb::Board:
        // The command is everything after the socket word, trimmed at both ends, so it may contain
        // inner spaces.
        c->text2 = RestAfterWords(rest, 1);
        if (c->text2.empty())
            return "board needs SOCKET COMMAND...";
        if (c->text2.size() > kMaxBoardCommand)
            return "board: COMMAND longer than " + std::to_string(kMaxBoardCommand) + " characters";
        return "";
    case JobVerb::ExpectBoard:
        // argc counts the words after the verb: SOCKET KEY VALUE is 3, and an optional MS makes it
        // 4.
        if (argc < 3 || argc > 4 || (argc == 4 && !WaitTime(words[4], &c->withinMs)))
            return "expect-board needs SOCKET KEY VALUE [MS (0 to 60000)]";
        c->text2 = std::string(words[2]);
        c->expected = std::string(words[3]);
        return "";
    case JobVerb::ExpectBoardBit: {
        // The argc test runs first, so words[4] and words[5] are only read when they exist; the
        // bit value must be literally 0 or 1.
        if (argc < 4 || argc > 5 || (words[4] != "0" && words[4] != "1") ||
            (argc == 5 && !WaitTime(words[5], &c->withinMs)))
            return "expect-board-bit needs SOCKET KEY MASK 0|1 [MS (0 to 60000)]";
        const std::optional<uint64_t> mask = BoardNumber(words[3]);
        // A zero mask would select no bits, so it is refused.
        if (!mask || *mask == 0)
            return "expect-board-bit: MASK must be a number other than 0";
        c->text2 = std::string(words[2]);
        c->mask = *mask;
        c->number = words[4] == "1" ? 1 : 0;
        return "";
    }
    case JobVerb::ExpectBoardAtPlanner:
    case JobVerb::MotionReport: {
        // INST is read with BoardNumber and must be 0 to 5. motion-report allows at most 2
        // arguments and expect-board-at-planner 3, so only the planner check ever reaches WaitTime
        // for an MS.
        const std::optional<uint64_t> inst = argc >= 2 ? BoardNumber(words[2]) : std::nullopt;
        const bool report = c->verb == JobVerb::MotionReport;
        if (!inst || *inst > 5 || argc > (report ? 2u : 3u) ||
            (argc == 3 && !WaitTime(words[3], &c->withinMs)))
            return report ? "motion-report needs SOCKET INST (0 to 5)"
                          : "expect-board-at-planner needs SOCKET INST (0 to 5) [MS (0 to 60000)]";
        c->inst = static_cast<int32_t>(*inst);
        // The planner check gets its longer 20000 ms default only when no MS was written; an
        // explicit MS, even 0, stands.
        if (c->verb == JobVerb::ExpectBoardAtPlanner && argc == 2)
            c->withinMs = kPlannerWaitMs;
        return "";
    }
    default:
        return name + " is not a board command";
    }
}
