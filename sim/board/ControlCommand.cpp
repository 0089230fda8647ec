// The control-line parser: words split on blanks, numbers strict (no sign,
// no trailing junk, no overflow), texts taken as the rest of the line.
#include "ControlCommand.h"

#include <cstddef>

namespace boardsim {

namespace {

bool IsBlank(char c) {
    // Only space, tab, CR and LF separate words; any other control character counts as part of a
    // word.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Splits off the first word; `rest` keeps everything after its blank.
std::string_view NextWord(std::string_view& rest) {
    // Leading blanks are skipped first, so a remainder of only blanks yields an empty word, which
    // the callers read as a missing argument.
    rest = Trim(rest);
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    // Trimming after the word leaves rest empty exactly when only blanks followed, which is how
    // optional arguments and the final leftover-words check detect the end of the line.
    rest = Trim(rest);
    return word;
}

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // Any hex-capable character is mapped first and then refused if it is not below the base: 'a'
    // in base 10 gives 10, which is not below 10, so the result is -1.
    return v < base ? v : -1;
}

bool ParseUnsigned(std::string_view word, int base, uint64_t max, uint64_t* out) {
    // The "0x" prefix is stripped only in base 16 and only when something follows it. "0x" alone
    // stays whole, its 'x' fails as a digit, and the word is refused.
    if (base == 16 && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        word.remove_prefix(2);
    if (word.empty())
        return false;
    uint64_t value = 0;
    for (char c : word) {
        const int d = DigitValue(c, base);
        if (d < 0)
            return false;
        // The bound is checked after every digit. Each caller in this file passes a max no larger
        // than 2^32, so value times 16 plus 15 never wraps uint64_t before the check. Leading
        // zeros are accepted: "007" gives 7.
        value = value * uint64_t(base) + uint64_t(d);
        if (value > max)
            return false;
    }
    *out = value;
    return true;
}

// A signed decimal within int32_t.
bool ParseSigned(std::string_view word, int32_t* out) {
    // Only '-' counts as a sign; a '+' fails as a non-digit, and "-" alone leaves an empty word
    // that is refused.
    const bool negative = !word.empty() && word[0] == '-';
    if (negative)
        word.remove_prefix(1);
    uint64_t magnitude = 0;
    // A negative number gets one more unit of range, so "-2147483648" passes with magnitude
    // 2147483648 and is negated in int64_t to INT32_MIN before the narrowing, which cannot
    // overflow.
    if (!ParseUnsigned(word, 10, negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX),
                       &magnitude))
        return false;
    *out = int32_t(negative ? -int64_t(magnitude) : int64_t(magnitude));
    return true;
}

// "D", "D." or "D.D" in decimal digits, no sign or exponent, at most max.
bool ParseFactor(std::string_view word, double max, double* out) {
    // Example "0.75": whole is "0", part is "75", w is 0, f is 75, scale is 100, so the value is
    // 0.75. "3." has an empty part and gives 3.0. ".5" has an empty whole and is refused. In
    // "1.2.3" the part "2.3" fails on its '.'.
    const size_t dot = word.find('.');
    const std::string_view whole = word.substr(0, dot);
    const std::string_view part = dot == word.npos ? std::string_view() : word.substr(dot + 1);
    constexpr size_t kMaxDigits = 9;
    // Nine digits per side keep each part below 10^9, inside UINT32_MAX, so the ParseUnsigned
    // bound below never refuses a part that passed here, and scale stays at most 1e9.
    if (whole.empty() || whole.size() > kMaxDigits || part.size() > kMaxDigits)
        return false;
    uint64_t w = 0;
    uint64_t f = 0;
    if (!ParseUnsigned(whole, 10, UINT32_MAX, &w) ||
        (!part.empty() && !ParseUnsigned(part, 10, UINT32_MAX, &f)))
        return false;
    double scale = 1.0;
    for (size_t i = 0; i < part.size(); ++i)
        scale *= 10.0;
    const double value = double(w) + double(f) / scale;
    // No sign is accepted, so only the upper bound needs checking, and 0 passes.
    if (value > max)
        return false;
    *out = value;
    return true;
}

struct Verb {
    const char* name;
    ControlOp op;
};

// Verbs are matched by whole-word equality, so "input" and "inputs", or "drop" and "drop-one-in",
// never shadow each other whatever their order.
constexpr Verb kVerbs[] = {
    {"inputs", ControlOp::Inputs},
    {"input", ControlOp::Input},
    {"syserr", ControlOp::SystemError},
    {"enable-refusal", ControlOp::EnableRefusal},
    {"msg", ControlOp::Message},
    {"drop", ControlOp::Drop},
    {"drop-one-in", ControlOp::DropOneIn},
    {"delay", ControlOp::Delay},
    {"corrupt", ControlOp::Corrupt},
    {"truncate", ControlOp::Truncate},
    {"stale-echo", ControlOp::StaleEcho},
    {"msg-before-ack", ControlOp::MsgBeforeAck},
    {"runt", ControlOp::Runt},
    {"silent", ControlOp::Silent},
    {"close", ControlOp::Close},
    {"hangup", ControlOp::HangUp},
    {"reappear", ControlOp::Reappear},
    {"clear", ControlOp::ClearFaults},
    {"record", ControlOp::Record},
    {"status", ControlOp::Status},
    {"quit", ControlOp::Quit},
    {"power-loss", ControlOp::PowerLoss},
    {"latency", ControlOp::Latency},
    {"switch", ControlOp::Switch},
    {"home-travel", ControlOp::HomeTravel},
    {"home-fail", ControlOp::HomeFail},
    {"probe", ControlOp::Probe},
    {"spindle-load", ControlOp::SpindleLoad},
    {"thread-rpm-low", ControlOp::ThreadRpmLow},
    {"boot-delay", ControlOp::BootDelay},
    {"prog-silent-from", ControlOp::ProgSilentFrom},
    {"prog-corrupt", ControlOp::ProgCorrupt},
    {"boot-refuse", ControlOp::BootRefuse},
    {"boot-late", ControlOp::BootLate},
    {"boot-wrong-mode", ControlOp::BootWrongMode},
};

// The result's ok flag stays false and its command keeps its defaults, so only the error text
// carries meaning.
ParsedControl Fail(std::string why) {
    ParsedControl p;
    p.error = std::move(why);
    return p;
}

// Parses the argument words of one verb into the command.
ParsedControl ParseArguments(ControlOp op, std::string_view verb, std::string_view rest) {
    ParsedControl p;
    p.command.op = op;
    ControlCommand& c = p.command;
    const std::string name(verb);
    // These helpers take the next word from the shared rest by reference, so each call advances
    // the parse. On success they return a ParsedControl with only ok set, whose command the
    // callers never read.
    auto number = [&](int base, uint64_t max, const char* what, uint64_t* out) {
        std::string_view word = NextWord(rest);
        if (word.empty())
            return Fail(name + ": missing " + what);
        if (!ParseUnsigned(word, base, max, out))
            return Fail(name + ": bad " + what + " '" + std::string(word) + "'");
        return ParsedControl{true, {}, {}};
    };
    auto position = [&](int32_t* out) {
        std::string_view word = NextWord(rest);
        if (word.empty())
            return Fail(name + ": missing POS");
        if (!ParseSigned(word, out))
            return Fail(name + ": bad POS '" + std::string(word) + "'");
        return ParsedControl{true, {}, {}};
    };
    auto belowOrAbove = [&](bool* below) {
        const std::string_view word = NextWord(rest);
        if (word != "below" && word != "above")
            return Fail(name + ": expected below or above after POS");
        *below = word == "below";
        return ParsedControl{true, {}, {}};
    };
    uint64_t v = 0;
    ParsedControl r;
    // Each argument is parsed with `if (r = ...; !r.ok)`, so the first failing helper's message is
    // returned unchanged.
    switch (op) {
    case ControlOp::Inputs:
        if (r = number(16, 0xFFFFFFFFu, "HEX", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        break;
    case ControlOp::Input: {
        if (r = number(10, 31, "BIT (0..31)", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        const std::string_view level = NextWord(rest);
        if (level != "0" && level != "1")
            return Fail("input: expected 0 or 1 after BIT");
        c.on = level == "1";
        break;
    }
    case ControlOp::SystemError:
        if (r = number(10, 0xFFFFFFFFu, "CODE", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        // The syserr TEXT is the whole remainder, with its inner blanks kept and both ends already
        // trimmed, and it may be empty. Clearing rest keeps the leftover-words check from refusing
        // it.
        c.text = std::string(rest);
        rest = {};
        break;
    case ControlOp::EnableRefusal:
        if (r = number(10, 255, "status (0..255)", &v); !r.ok)
            return r;
        c.value = int32_t(v);
        break;
    case ControlOp::Message:
        if (rest.empty())
            return Fail("msg: missing TEXT");
        c.text = std::string(rest);
        rest = {};
        break;
    case ControlOp::Delay:
        if (r = number(10, kMaxFaultCount, "N", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        if (r = number(10, 60000, "MS (0..60000)", &v); !r.ok)
            return r;
        c.value = int32_t(v);
        break;
    case ControlOp::Runt:
        if (r = number(10, kMaxFaultCount, "N", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        // LENGTH is optional and parsed only when words remain; otherwise value stays 0, the
        // default.
        if (!rest.empty()) {
            if (r = number(10, 7, "LENGTH (1..7)", &v); !r.ok)
                return r;
            // The number helper admits 0 through 7, so 0 is refused separately to make the range
            // 1..7.
            if (v == 0)
                return Fail("runt: bad LENGTH (1..7) '0'");
            c.value = int32_t(v);
        }
        break;
    case ControlOp::Drop:
    case ControlOp::DropOneIn:
    case ControlOp::Corrupt:
    case ControlOp::Truncate:
    case ControlOp::StaleEcho:
    case ControlOp::MsgBeforeAck:
        if (r = number(10, kMaxFaultCount, op == ControlOp::DropOneIn ? "K" : "N", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        // Only drop takes a CODE; a trailing word after any other fault verb falls through to the
        // leftover-words refusal.
        if (op == ControlOp::Drop && !rest.empty()) {
            // A command code is four characters; "CFG " ends in its space.
            std::string code(NextWord(rest));
            // Words split on blanks, so a three-letter code such as "CFG" can never carry its
            // trailing space; one is added here, making "CFG ".
            if (code.size() == 3)
                code += ' ';
            if (code.size() != 4)
                return Fail("drop: bad CODE '" + code + "' (four characters, e.g. HOME)");
            // The first character goes in the lowest byte, giving the little-endian word the
            // header describes.
            c.command = uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
                        uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
        }
        break;
    case ControlOp::Latency:
        if (r = number(10, 60000000, "US (0..60000000)", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        break;
    case ControlOp::Reappear:
        if (!rest.empty()) {
            if (r = number(10, 99, "N (1..99)", &v); !r.ok)
                return r;
            if (v == 0)
                return Fail("reappear: bad N (1..99) '0'");
            c.number = uint32_t(v);
        }
        break;
    case ControlOp::Record:
        // The rest of the line is the path (the line's bound bounds it);
        // "off" alone ends the record.
        if (rest.empty())
            return Fail("record: missing FILE or off");
        // Only the exact remainder "off" stops recording; anything else, "off x" included, is
        // taken as a path, and the text-length check below skips Record.
        c.on = rest != "off";
        if (c.on)
            c.text = std::string(rest);
        rest = {};
        break;
    case ControlOp::Silent: {
        const std::string_view word = NextWord(rest);
        if (word != "on" && word != "off")
            return Fail("silent: expected on or off");
        c.on = word == "on";
        break;
    }
    case ControlOp::Switch: {
        if (r = number(10, 3, "MOTOR (0..3)", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        const std::string_view kind = NextWord(rest);
        // "off" rewrites the op to SwitchesOff and ends the command, with no POS expected.
        if (kind == "off") {
            c.op = ControlOp::SwitchesOff;
            break;
        }
        if (kind != "home" && kind != "limit+" && kind != "limit-")
            return Fail("switch: expected home, limit+, limit- or off after MOTOR");
        if (r = position(&c.position); !r.ok)
            return r;
        if (kind == "home") {
            bool below = true;
            if (r = belowOrAbove(&below); !r.ok)
                return r;
            c.role = below ? SwitchRole::HomeBelow : SwitchRole::HomeAbove;
        } else {
            c.role = kind == "limit+" ? SwitchRole::LimitPlus : SwitchRole::LimitMinus;
        }
        break;
    }
    case ControlOp::Probe: {
        // The peek works on a copy, so when the word is not "off" it stays in rest for the number
        // helper to read as MOTOR.
        std::string_view after = rest;
        if (NextWord(after) == "off") {
            c.op = ControlOp::ProbeOff;
            rest = after;
            break;
        }
        if (r = number(10, 3, "MOTOR (0..3) or off", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        if (r = position(&c.position); !r.ok)
            return r;
        // The probe's side lands in c.on, true meaning below.
        if (r = belowOrAbove(&c.on); !r.ok)
            return r;
        break;
    }
    case ControlOp::HomeTravel:
        if (r = number(10, UINT32_MAX, "STEPS", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        break;
    case ControlOp::HomeFail:
        if (r = number(10, 3, "MOTOR (0..3)", &v); !r.ok)
            return r;
        c.number = uint32_t(v);
        break;
    case ControlOp::SpindleLoad: {
        const std::string_view word = NextWord(rest);
        // An empty word fails in ParseFactor because its whole part is empty, so a missing FACTOR
        // gets this same message.
        if (!ParseFactor(word, BoardSim::kMaxSpindleLoad, &c.factor))
            return Fail("spindle-load: expected FACTOR (0 to 10, e.g. 0.75), not '" +
                        std::string(word) + "'");
        break;
    }
    case ControlOp::ThreadRpmLow:
    case ControlOp::BootWrongMode: {
        const std::string_view word = NextWord(rest);
        if (word != "0" && word != "1")
            return Fail(name + ": expected 0 or 1");
        c.on = word == "1";
        break;
    }
    case ControlOp::BootDelay:
    case ControlOp::BootLate:
        if (r = number(10, uint64_t(BoardSim::kMaxBootDelayMs), "MS (0..60000)", &v); !r.ok)
            return r;
        c.value = int32_t(v);
        break;
    case ControlOp::BootRefuse:
        if (r = number(10, kMaxFaultCount, "N", &v); !r.ok)
            return r;
        c.value = int32_t(v);
        break;
    case ControlOp::ProgSilentFrom:
    case ControlOp::ProgCorrupt: {
        std::string_view after = rest;
        // "off" stores kNoBlock; otherwise K, from 0 to kMaxFaultCount, is stored in value.
        if (NextWord(after) == "off") {
            c.value = kNoBlock;
            rest = after;
            break;
        }
        if (r = number(10, kMaxFaultCount, "K (a block number) or off", &v); !r.ok)
            return r;
        c.value = int32_t(v);
        break;
    }
    default:
        break;
    }
    // Every verb refuses leftover words; verbs without arguments, such as close or status, reach
    // here through default and fail if anything follows them.
    if (!rest.empty())
        return Fail(name + ": unexpected '" + std::string(rest) + "'");
    // The text bound applies to syserr and msg texts; record's path is bounded only by the line
    // limit.
    if (op != ControlOp::Record && c.text.size() > kMaxControlText)
        return Fail(name + ": text longer than " + std::to_string(kMaxControlText) + " characters");
    p.ok = true;
    return p;
}

} // namespace

ParsedControl ParseControlLine(std::string_view line) {
    // The length is checked before the scan, and a NUL anywhere refuses the whole line.
    if (line.size() > kMaxControlLine)
        return Fail("line longer than " + std::to_string(kMaxControlLine) + " characters");
    for (char c : line) {
        if (c == '\0')
            return Fail("line holds a NUL character");
    }
    std::string_view rest = line;
    const std::string_view verb = NextWord(rest);
    if (verb.empty())
        return Fail("empty command");
    // Matching is exact and case-sensitive, so "Status" is an unknown command.
    for (const Verb& v : kVerbs) {
        if (verb == v.name)
            return ParseArguments(v.op, verb, rest);
    }
    return Fail("unknown command '" + std::string(verb) + "'");
}

} // namespace boardsim
