// The job language's machine commands: enable, motion device, configuration,
// G-code, jogs, homing, spindle, device inputs, host signals, waiting and the
// checks of positions, signals and home order.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "JobParser.h"

namespace {

struct Spelling {
    const char* word;
    JobVerb verb;
};

// Lookup in this table is exact and case-sensitive, so "Enable" is not a machine verb.
constexpr Spelling kMachineVerbs[] = {
    {"enable", JobVerb::Enable},
    {"disable", JobVerb::Disable},
    {"start", JobVerb::MotionStart},
    {"stop", JobVerb::MotionStop},
    {"config-start", JobVerb::ConfigStart},
    {"config-end", JobVerb::ConfigEnd},
    {"gcode", JobVerb::Gcode},
    {"gcode-file", JobVerb::GcodeFile},
    {"jog", JobVerb::Jog},
    {"jog-stop", JobVerb::JogStop},
    {"home", JobVerb::Home},
    {"spindle", JobVerb::Spindle},
    {"input", JobVerb::Input},
    {"signal", JobVerb::Signal},
    {"wait", JobVerb::Wait},
    {"expect-position", JobVerb::ExpectPosition},
    {"expect-signal", JobVerb::ExpectSignal},
    {"expect-home-order", JobVerb::ExpectHomeOrder},
    {"expect-spindle-rpm", JobVerb::ExpectSpindleRpm},
    {"stop-execution", JobVerb::StopExecution},
    {"cycle-stop", JobVerb::CycleStop},
    {"feed-hold", JobVerb::FeedHold},
    {"package", JobVerb::Package},
    {"record", JobVerb::Record},
};

// One hour in milliseconds, the longest wait accepted.
constexpr int32_t kMaxWaitMs = 3600 * 1000;
constexpr size_t kMaxRecordPathLength = 1024;
// The plug-in passes inputs to the host on its polling tick: a signal check
// gives it this long unless the job says otherwise.
constexpr int32_t kSignalWaitMs = 2000;
// The longest MS a signal or spindle RPM check may give.
constexpr int32_t kMaxSignalWaitMs = 60000;

// strtol must consume the whole word, and the value must lie within plus or minus one billion. So
// "12abc", an empty word and "5000000000" fail, and so does "0x10", because strtol stops at the x.
bool Integer(std::string_view text, int32_t* out) {
    const std::string s(text);
    char* end = nullptr;
    const long value = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || value < -1000000000L || value > 1000000000L)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// Forms such as 1.5 or -2e3 pass when strtod consumes the whole word, the result is finite and its
// magnitude is at most 1e9. "nan" and "inf" fail the finiteness test.
bool Real(std::string_view text, double* out) {
    const std::string s(text);
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e9)
        return false;
    *out = value;
    return true;
}

// A single letter X, Y, Z, A, B or C in either case maps to 0 to 5. Anything else must be an
// integer from 0 to 11, so axes 6 to 11 have only numeric names. For example, "b" gives 4, "7"
// gives 7 and "U" fails.
bool Axis(std::string_view text, int32_t* out) {
    static const char* const kNames[] = {"X", "Y", "Z", "A", "B", "C"};
    for (int32_t i = 0; i < 6; ++i) {
        if (text.size() == 1 && std::toupper(static_cast<unsigned char>(text[0])) == kNames[i][0]) {
            *out = i;
            return true;
        }
    }
    return Integer(text, out) && *out >= 0 && *out <= 11;
}

} // namespace

// Skips skipWords blank-separated words and the blanks after them, then trims trailing blanks
// while keeping inner spacing. For example, rest " 1 G0  X5 " with skipWords 1 gives "G0  X5".
// When the words run out, the result is empty.
std::string RestAfterWords(std::string_view rest, size_t skipWords) {
    size_t i = 0;
    for (size_t w = 0; w < skipWords; ++w) {
        while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i])))
            ++i;
        while (i < rest.size() && !std::isspace(static_cast<unsigned char>(rest[i])))
            ++i;
    }
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i])))
        ++i;
    std::string text(rest.substr(i));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

bool MachineVerbOf(std::string_view word, JobVerb* verb) {
    for (const Spelling& s : kMachineVerbs) {
        if (word == s.word) {
            *verb = s.verb;
            return true;
        }
    }
    return false;
}

// Every machine command starts with INST from 0 to 5, which is parsed into c->inst before the
// switch. The result is empty when the arguments are good, otherwise the message to report. On
// failure some fields of c may already be set.
std::string ParseMachineArguments(const std::vector<std::string_view>& words, std::string_view rest,
                                  JobCommand* c) {
    const std::string name(words[0]);
    const size_t argc = words.size() - 1;
    if (argc < 1 || !Integer(words[1], &c->inst) || c->inst < 0 || c->inst > 5)
        return name + " needs INST (0 to 5) first";
    switch (c->verb) {
    case JobVerb::Enable:
    case JobVerb::Disable:
    case JobVerb::MotionStart:
    case JobVerb::MotionStop:
    case JobVerb::ConfigStart:
    case JobVerb::ConfigEnd:
    case JobVerb::StopExecution:
    case JobVerb::CycleStop:
    case JobVerb::Package:
        // These verbs take nothing beyond INST.
        return argc == 1 ? "" : name + " takes only INST";
    case JobVerb::FeedHold:
        if (argc != 2 || (words[2] != "on" && words[2] != "off"))
            return "feed-hold needs INST on|off";
        c->number = words[2] == "on" ? 1 : 0;
        return "";
    case JobVerb::Gcode:
    case JobVerb::GcodeFile:
        // The text is everything after INST with inner spacing kept, so a G-code line or a path
        // with spaces stays intact.
        c->text = RestAfterWords(rest, 1);
        return c->text.empty() ? name + " needs a text after INST" : "";
    case JobVerb::Record:
        c->text = RestAfterWords(rest, 1);
        if (c->text.empty() || c->text.size() > kMaxRecordPathLength)
            return "record needs INST and a file (at most " + std::to_string(kMaxRecordPathLength) +
                   " characters) or off";
        // The word off is stored as an empty text, so a record file cannot itself be named off.
        if (c->text == "off")
            c->text.clear();
        return "";
    case JobVerb::Jog:
        if (argc < 3 || argc > 5 || !Axis(words[2], &c->axis) ||
            (words[3] != "+" && words[3] != "-"))
            return "jog needs INST AXIS +|- [DIST [PERCENT]]";
        // Direction goes to number as +1 or -1. value2 defaults to 100 percent when PERCENT is
        // left out, and a DIST of 0 is allowed.
        c->number = words[3] == "+" ? 1 : -1;
        c->value2 = 100.0;
        if (argc >= 4 && (!Real(words[4], &c->value) || c->value < 0.0))
            return "jog: bad distance";
        if (argc >= 5 && (!Real(words[5], &c->value2) || c->value2 <= 0.0 || c->value2 > 100.0))
            return "jog: PERCENT must be above 0 and at most 100";
        return "";
    case JobVerb::JogStop:
        return argc == 2 && Axis(words[2], &c->axis) ? "" : "jog-stop needs INST AXIS";
    case JobVerb::Home:
        if (argc == 1)
            return "";
        return argc == 2 && Axis(words[2], &c->axis) ? "" : "home needs INST [AXIS]";
    case JobVerb::Spindle:
        // "spindle INST off" returns before value or number is set here.
        if (argc == 2 && words[2] == "off")
            return "";
        if (argc < 2 || argc > 3 || !Real(words[2], &c->value) || c->value < 0.0)
            return "spindle needs INST RPM [cw|ccw] or INST off";
        // Only "ccw" gives -1; any other third word gives 1 here and is then refused by the check
        // below.
        c->number = argc == 3 && words[3] == "ccw" ? -1 : 1;
        if (argc == 3 && words[3] != "cw" && words[3] != "ccw")
            return "spindle: direction is cw or ccw";
        return "";
    case JobVerb::Input:
        if (argc != 4 || (words[4] != "0" && words[4] != "1"))
            return "input needs INST DEVICE IO 0|1";
        c->text = std::string(words[2]);
        c->text2 = std::string(words[3]);
        c->number = words[4] == "1" ? 1 : 0;
        return "";
    case JobVerb::Signal:
        // The core decides which numbers are signals; a wrong one fails when run.
        if (argc != 3 || !Integer(words[2], &c->axis) || (words[3] != "0" && words[3] != "1"))
            return "signal needs INST SIGNAL 0|1";
        c->number = words[3] == "1" ? 1 : 0;
        return "";
    case JobVerb::Wait:
        // With no MS the wait is 60000 ms; an explicit MS may run from 0 to one hour.
        c->number = 60000;
        if (argc == 1)
            return "";
        return argc == 2 && Integer(words[2], &c->number) && c->number >= 0 &&
                       c->number <= kMaxWaitMs
                   ? ""
                   : "wait needs INST [MS]";
    case JobVerb::ExpectPosition:
        // The tolerance defaults to 0.001 when left out, and a negative one is refused.
        c->value2 = 0.001;
        if (argc < 3 || argc > 4 || !Axis(words[2], &c->axis) || !Real(words[3], &c->value) ||
            (argc == 4 && (!Real(words[4], &c->value2) || c->value2 < 0.0)))
            return "expect-position needs INST AXIS VALUE [TOLERANCE]";
        return "";
    case JobVerb::ExpectSpindleRpm:
        // value is the expected RPM and value2 the allowed difference. The wait defaults to 2000
        // ms and may be 0 to 60000.
        c->withinMs = kSignalWaitMs;
        if (argc < 3 || argc > 4 || !Real(words[2], &c->value) || !Real(words[3], &c->value2) ||
            c->value2 < 0.0 ||
            (argc == 4 && (!Integer(words[4], &c->withinMs) || c->withinMs < 0 ||
                           c->withinMs > kMaxSignalWaitMs)))
            return "expect-spindle-rpm needs INST RPM TOLERANCE [MS (0 to 60000)]";
        return "";
    case JobVerb::ExpectSignal:
        // SIGNAL is stored in axis, as for the signal command, and the wait defaults to 2000 ms.
        c->withinMs = kSignalWaitMs;
        if (argc < 3 || argc > 4 || !Integer(words[2], &c->axis) ||
            (words[3] != "0" && words[3] != "1") ||
            (argc == 4 && (!Integer(words[4], &c->withinMs) || c->withinMs < 0 ||
                           c->withinMs > kMaxSignalWaitMs)))
            return "expect-signal needs INST SIGNAL 0|1 [MS (0 to 60000)]";
        c->number = words[3] == "1" ? 1 : 0;
        return "";
    case JobVerb::ExpectHomeOrder: {
        if (argc < 2)
            return "expect-home-order needs INST and the axes in order";
        // Each axis is stored as one character, '0' plus its index, so "X Z 7" becomes "027". Axes
        // 10 and 11 give ':' and ';', the characters after '9' in ASCII.
        c->text.clear();
        for (size_t i = 2; i < words.size(); ++i) {
            int32_t axis = 0;
            if (!Axis(words[i], &axis))
                return "expect-home-order: bad axis '" + std::string(words[i]) + "'";
            c->text += static_cast<char>('0' + axis);
        }
        return "";
    }
    default:
        return name + " is not a machine command";
    }
}
