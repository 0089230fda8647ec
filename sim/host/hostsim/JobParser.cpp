/*
 * Parses the hostsim job language one line at a time, with no side effects. ParseJob splits the
 * text on '\n', numbers each line from 1 and keeps commands with their numbers, collecting every
 * error as "line N: ..." rather than stopping at the first. ParseJobLine trims the line and skips
 * blanks and '#' comments. It then looks up the first word in its own table of host verbs; unknown
 * words are offered in turn to the machine, board and window parsers, and the command is unknown
 * only if all refuse it. The host verbs' arguments are checked here with an integer reader
 * (decimal or hex) and a text reader that drops quotes.
 */
#include "JobParser.h"

#include <cctype>
#include <limits>
#include <optional>

#include "MessageNames.h"

namespace {

// Counted before trimming, so leading and trailing blanks count towards the limit.
constexpr size_t kMaxLineLength = 4096;
constexpr size_t kMaxBuildLength = 63;
constexpr size_t kMaxProfileNameLength = 128;
constexpr int64_t kMaxSleepMs = 3600 * 1000;
constexpr size_t kMaxScreenshotPathLength = 1024;

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Splits on runs of blanks; empty or all-blank input gives no words.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        const size_t start = i;
        while (i < s.size() && !IsSpace(s[i]))
            ++i;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

// Decimal with an optional sign, or 0x hexadecimal up to 32 bits (taken as the
// same bit pattern, so instance handles can be written as the host shows them).
std::optional<int32_t> ParseInt(std::string_view text) {
    // Hex needs at least one digit after 0x and at most 8, so the value fits in 32 bits and is
    // then read as signed: 0xFFFFFFFF gives -1. A bare "0x" falls through to the decimal path and
    // fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        if (text.size() > 8)
            return std::nullopt;
        uint32_t value = 0;
        for (char c : text) {
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                          : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return static_cast<int32_t>(value);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At most 10 digits keep the int64 sum far from overflow. The range check then refuses
    // 2147483648 but accepts -2147483648.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The rest of a line as one text; surrounding double quotes are dropped so
// that a text can start or end with spaces.
std::string_view TextArgument(std::string_view rest) {
    rest = Trim(rest);
    // One pair of quotes is removed, and only when both ends have one; blanks inside stay, so "\"
    // a \"" gives " a ".
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    return rest;
}

struct VerbSpelling {
    const char* word;
    JobVerb verb;
};

// Host verbs are matched before the machine, board and window tables are consulted.
constexpr VerbSpelling kVerbs[] = {
    {"build", JobVerb::Build},
    {"profile", JobVerb::Profile},
    {"load", JobVerb::Load},
    {"unload", JobVerb::Unload},
    {"init", JobVerb::Init},
    {"cleanup", JobVerb::Cleanup},
    {"msg", JobVerb::Msg},
    {"asyncmsg", JobVerb::AsyncMsg},
    {"config", JobVerb::Config},
    {"diag", JobVerb::Diag},
    {"probe", JobVerb::Probe},
    {"sleep", JobVerb::Sleep},
    {"expect-result", JobVerb::ExpectResult},
    {"expect-log", JobVerb::ExpectLog},
    {"expect-no-log", JobVerb::ExpectNoLog},
    {"expect-lasterror", JobVerb::ExpectLastError},
    {"expect-box", JobVerb::ExpectBox},
    {"screenshot", JobVerb::Screenshot},
};

JobLine Error(std::string message) {
    JobLine line;
    line.kind = JobLine::Kind::Error;
    line.error = std::move(message);
    return line;
}

// Tabs pass, any other byte below 0x20 is refused, and bytes 0x7F and above pass.
bool IsPrintable(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return false;
    }
    return true;
}

} // namespace

// The nine verbs from load to probe call a plug-in entry point; every other verb does not.
bool IsEntryPointCall(JobVerb verb) {
    switch (verb) {
    case JobVerb::Load:
    case JobVerb::Unload:
    case JobVerb::Init:
    case JobVerb::Cleanup:
    case JobVerb::Msg:
    case JobVerb::AsyncMsg:
    case JobVerb::Config:
    case JobVerb::Diag:
    case JobVerb::Probe:
        return true;
    default:
        return false;
    }
}

JobLine ParseJobLine(std::string_view raw) {
    if (raw.size() > kMaxLineLength)
        return Error("line too long");
    const std::string_view line = Trim(raw);
    // Blank and comment lines give a JobLine of kind Nothing, which ParseJob drops without error.
    // A '#' starts a comment only at the start of the trimmed line.
    if (line.empty() || line.front() == '#')
        return {};
    if (!IsPrintable(line))
        return Error("control character in line");

    const std::vector<std::string_view> words = Words(line);
    // The trimmed line is non-empty and starts with a non-blank, so words has at least one entry.
    const std::string_view word = words.front();
    const VerbSpelling* spelling = nullptr;
    for (const VerbSpelling& candidate : kVerbs) {
        if (word == candidate.word)
            spelling = &candidate;
    }
    // The other parsers are tried in the order machine, board, window, each only if none before it
    // claimed the word. otherVerb's starting value is read only when one of them matched.
    JobVerb otherVerb = JobVerb::Load;
    const bool machineVerb = spelling == nullptr && MachineVerbOf(word, &otherVerb);
    const bool boardVerb = spelling == nullptr && !machineVerb && BoardVerbOf(word, &otherVerb);
    const bool windowVerb =
        spelling == nullptr && !machineVerb && !boardVerb && WindowVerbOf(word, &otherVerb);
    if (machineVerb || boardVerb || windowVerb) {
        JobLine other;
        other.kind = JobLine::Kind::Command;
        other.command.verb = otherVerb;
        other.command.source = std::string(line);
        // rest keeps the blank after the verb. The window parser gets only rest, while the machine
        // and board parsers also get words.
        const std::string_view rest = line.substr(word.size());
        const std::string error = machineVerb ? ParseMachineArguments(words, rest, &other.command)
                                  : boardVerb ? ParseBoardArguments(words, rest, &other.command)
                                              : ParseWindowArguments(rest, &other.command);
        return error.empty() ? other : Error(error);
    }
    if (spelling == nullptr)
        return Error("unknown command '" + std::string(word) + "'");

    JobLine result;
    result.kind = JobLine::Kind::Command;
    JobCommand& command = result.command;
    command.verb = spelling->verb;
    command.source = std::string(line);
    const std::string_view rest = line.substr(word.size());
    const size_t argc = words.size() - 1;
    const std::string name(word);

    // intArg writes *out only when parsing succeeds, so a failed field keeps its default.
    auto intArg = [&](size_t index, int32_t* out) {
        const std::optional<int32_t> value = ParseInt(words[index]);
        if (value)
            *out = *value;
        return value.has_value();
    };
    auto wantArgs = [&](size_t min, size_t max) { return argc >= min && argc <= max; };

    switch (command.verb) {
    case JobVerb::Load:
    case JobVerb::Unload:
        if (argc != 0)
            return Error(name + " takes no arguments");
        break;
    case JobVerb::Init:
    case JobVerb::Cleanup:
    case JobVerb::Config:
    case JobVerb::Diag:
    case JobVerb::Probe:
        if (!wantArgs(1, 1))
            return Error(name + " needs INST");
        if (!intArg(1, &command.inst))
            return Error(name + ": bad instance '" + std::string(words[1]) + "'");
        break;
    case JobVerb::Msg:
    case JobVerb::AsyncMsg: {
        if (!wantArgs(2, 4))
            return Error(name + " needs INST MSG [P1 [P2]]");
        if (!intArg(1, &command.inst))
            return Error(name + ": bad instance '" + std::string(words[1]) + "'");
        // The message may be a name MessageNumberOf knows, tried first, or an integer in decimal
        // or 0x hex.
        const std::optional<int32_t> byName = MessageNumberOf(words[2]);
        if (byName)
            command.msg = *byName;
        else if (!intArg(2, &command.msg))
            return Error(name + ": unknown message '" + std::string(words[2]) + "'");
        // P1 and P2 stay 0 when left out.
        if (argc >= 3 && !intArg(3, &command.p1))
            return Error(name + ": bad P1 '" + std::string(words[3]) + "'");
        if (argc >= 4 && !intArg(4, &command.p2))
            return Error(name + ": bad P2 '" + std::string(words[4]) + "'");
        break;
    }
    case JobVerb::Sleep:
        // intArg accepts hex here too, so 0x3E8 is a 1000 ms sleep; negative values and values
        // over one hour are refused.
        if (!wantArgs(1, 1) || !intArg(1, &command.number) || command.number < 0 ||
            command.number > kMaxSleepMs)
            return Error("sleep needs milliseconds, 0 to " + std::to_string(kMaxSleepMs));
        break;
    case JobVerb::ExpectResult:
        if (!wantArgs(1, 1) || !intArg(1, &command.number))
            return Error("expect-result needs one integer");
        break;
    case JobVerb::Profile:
        if (argc < 2 || !intArg(1, &command.inst) || command.inst < 0 || command.inst > 5)
            return Error("profile needs INST (0 to 5) and NAME");
        // The name is what follows INST's word in the trimmed rest, with quotes dropped. For
        // example, profile 1 "My Mill" stores My Mill.
        command.text = std::string(TextArgument(Trim(rest).substr(words[1].size())));
        // Slashes, backslashes, "." and ".." are refused, so the name stays a single folder entry.
        if (command.text.empty() || command.text.size() > kMaxProfileNameLength ||
            command.text == "." || command.text == ".." ||
            command.text.find_first_of("/\\") != std::string::npos)
            return Error("profile: NAME must be a plain folder name");
        break;
    case JobVerb::Build:
        // The whole rest of the line is the build text, quotes removed, and must be 1 to 63
        // characters.
        command.text = std::string(TextArgument(rest));
        if (command.text.empty() || command.text.size() > kMaxBuildLength)
            return Error("build needs a text of 1 to " + std::to_string(kMaxBuildLength) +
                         " characters");
        break;
    case JobVerb::ExpectLog:
    case JobVerb::ExpectNoLog:
    case JobVerb::ExpectLastError:
    case JobVerb::ExpectBox:
        // A bare "" trims to an empty text and is refused like a missing one.
        command.text = std::string(TextArgument(rest));
        if (command.text.empty())
            return Error(name + " needs a text");
        break;
    case JobVerb::Screenshot:
        command.text = std::string(TextArgument(rest));
        if (command.text.empty() || command.text.size() > kMaxScreenshotPathLength)
            return Error("screenshot needs a PATH of 1 to " +
                         std::to_string(kMaxScreenshotPathLength) + " characters");
        break;
    default:
        break;
    }
    return result;
}

ParsedJob ParseJob(std::string_view text) {
    ParsedJob job;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        // A last line without '\n' runs to the end of the text. A final '\n' ends the loop without
        // an extra empty line, and a CR before '\n' is a blank that Trim removes.
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        // Every physical line is counted, blank and comment lines included, so error numbers match
        // the script.
        ++lineNumber;
        const JobLine line = ParseJobLine(text.substr(pos, end - pos));
        if (line.kind == JobLine::Kind::Command)
            job.commands.push_back({lineNumber, line.command});
        else if (line.kind == JobLine::Kind::Error)
            job.errors.push_back("line " + std::to_string(lineNumber) + ": " + line.error);
        pos = end + 1;
    }
    return job;
}
