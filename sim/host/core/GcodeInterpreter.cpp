/*
 * Turns G-code into plan actions one line at a time, carrying the modal state from line to line:
 * motion mode, unit scale, distance mode, feed, spindle, path mode and position. Execute checks
 * the raw bytes, splits the line into letter-and-number words, and sorts them into G codes, M
 * codes and argument words. It then applies them to a copy of the state. Any check can reject the
 * line with an error text. Only a line that passes every check commits the copy and appends its
 * actions, so a bad line leaves both the interpreter and the caller's action list unchanged.
 */
#include "GcodeInterpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

// Any line longer than this many bytes is rejected before it is read.
constexpr size_t kMaxLine = 256;
// Start and end radius of an arc may differ by this much (mm), or by this
// share of the radius when that is more; the difference is blended in.
constexpr double kArcToleranceMm = 0.002;
// The arc tolerance is whichever limit is larger. At a radius of 100 mm the share gives 0.01 mm,
// beating 0.002. At 10 mm the share gives 0.001, so 0.002 applies.
constexpr double kArcToleranceShare = 1e-4;
// A feed move that would take longer than this is a mistake, not a program.
constexpr double kLongestMoveSeconds = 24 * 3600.0;
constexpr double kPi = 3.14159265358979323846;

// A byte as it may be shown in an error text.
std::string Printable(char c) {
    // Printable ASCII is shown as it is; any other byte is shown as \x and two hex digits, so a
    // tab appears as \x09.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F)
        return std::string(1, c);
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", u);
    return text;
}

std::string Number(double value) {
    char text[32];
    // %g keeps texts short: 31.2 prints as "31.2" and 3 as "3".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The code's number when it is one of ours: whole, or with one decimal.
bool Tenths(double value, int32_t* tenths) {
    // 31.2 becomes 312 and passes. 31.25 scales to 312.5, rounds to 313, misses by 0.5 and fails.
    // The 1e-6 margin absorbs binary error in values like 0.1.
    const double scaled = value * 10.0;
    *tenths = static_cast<int32_t>(std::lround(scaled));
    return std::fabs(scaled - *tenths) < 1e-6;
}

// Axis letters in axis order.
int32_t AxisOfLetter(char c) {
    switch (c) {
    case 'X':
        return 0;
    case 'Y':
        return 1;
    case 'Z':
        return 2;
    case 'A':
        return 3;
    case 'B':
        return 4;
    case 'C':
        return 5;
    default:
        return -1;
    }
}

struct Word {
    char letter;
    double value;
};

// Letters are upper-cased; ';' ends the line, and '(' skips to the next ')', so comments do not
// nest. A letter takes the following run of digits, '.', '-' and '+', and strtod must use all of
// it. "X1-2" and a bare "X" are therefore rejected, as is any value above 1e9 in size.
bool Tokenise(std::string_view line, std::vector<Word>* words, std::string* error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
        if (c == ';')
            break;
        if (c == '(') {
            const size_t close = line.find(')', i);
            if (close == std::string_view::npos) {
                *error = "unclosed comment";
                return false;
            }
            i = close + 1;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            *error = "unexpected '" + Printable(line[i]) + "'";
            return false;
        }
        ++i;
        size_t end = i;
        while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) ||
                                     line[end] == '.' || line[end] == '-' || line[end] == '+'))
            ++end;
        const std::string number(line.substr(i, end - i));
        char* stop = nullptr;
        const double value = std::strtod(number.c_str(), &stop);
        if (number.empty() || stop == nullptr || *stop != '\0' || !std::isfinite(value) ||
            std::fabs(value) > 1e9) {
            *error = std::string("bad number after ") + c;
            return false;
        }
        words->push_back({c, value});
        i = end;
    }
    return true;
}

// The modal groups of the G codes we know (in tenths) and the first word of
// each that a line gave.
class ModalWords {
public:
    // False, with the error, when g's group already has a word on this line.
    bool Claim(int32_t g, std::string* error) {
        // A code belongs to at most one group here. Codes in no group, such as G4 or unknown ones,
        // pass through and are dealt with by the caller's switch.
        for (Group& group : groups_) {
            if (std::find(group.codes.begin(), group.codes.end(), g) == group.codes.end())
                continue;
            // A repeat of the same code also counts: "G1 G1" fails with "two motion commands on
            // one line (G1 G1)". G31 falls in the motion group, so G31 and G1 together fail too.
            if (group.seen >= 0) {
                *error = std::string("two ") + group.what + " on one line (G" +
                         Number(group.seen / 10.0) + " G" + Number(g / 10.0) + ")";
                return false;
            }
            group.seen = g;
        }
        return true;
    }

private:
    struct Group {
        const char* what;
        std::vector<int32_t> codes;
        int32_t seen = -1;
    };
    std::array<Group, 5> groups_{{
        {"motion commands", {0, 10, 20, 30, 310, 311, 312, 313, 330}},
        {"planes", {170, 180, 190}},
        {"unit modes", {200, 210}},
        {"path modes", {610, 640}},
        {"distance modes", {900, 910}},
    }};
};

} // namespace

void GcodeInterpreter::Reset(const AxisVector& position, bool machineInches) {
    *this = GcodeInterpreter{};
    position_ = position;
    machineInches_ = machineInches;
}

// A thread: Z only, K the advance per spindle turn, so the path speed is
// the pitch times the spindle's commanded speed.
bool GcodeInterpreter::ThreadMove(const GcodeInterpreter& next, const AxisVector& target,
                                  std::map<char, double>& args, int32_t lineNumber,
                                  std::vector<GcodeAction>* out, std::string* error) {
    for (size_t axis = 0; axis < target.size(); ++axis) {
        // The comparison is exact: any change of X, Y, A, B or C, however small, rejects the
        // thread.
        if (axis != 2 && target[axis] != next.position_[axis]) {
            *error = "G33 moves along Z only";
            return false;
        }
    }
    if (args.count('K') == 0 || !(args['K'] > 0.0)) {
        *error = "G33 needs a positive pitch K";
        return false;
    }
    if (next.spindleDirection_ == 0 || !(next.spindleRpm_ > 0.0)) {
        *error = "G33 needs the spindle turning (M3 or M4 with S)";
        return false;
    }
    GcodeAction a;
    a.item.gcodeLine = lineNumber;
    a.item.target = target;
    a.item.exType = kExThread;
    // The pitch is converted to machine units and multiplied by turns per second. K1.5 at S600
    // gives 1.5 × 600 / 60 = 15 units per second.
    a.item.feed = next.ToMachine(args['K']) * next.spindleRpm_ / 60.0;
    // Placed at the front, ahead of the M-code actions already in the list.
    out->insert(out->begin(), a);
    return true;
}

bool GcodeInterpreter::Execute(std::string_view line, int32_t lineNumber,
                               std::vector<GcodeAction>* actions, std::string* error) {
    // Length is checked before anything else, so the byte scan and the tokeniser never see more
    // than kMaxLine bytes.
    if (line.size() > kMaxLine) {
        *error = "line too long";
        return false;
    }
    for (char c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Tab, CR and LF are allowed (the tokeniser treats them as spaces); every other C0 byte
        // and DEL rejects the line.
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F) {
            *error = "control byte " + Printable(c) + " in the line";
            return false;
        }
    }
    std::vector<Word> words;
    if (!Tokenise(line, &words, error))
        return false;

    GcodeInterpreter next = *this; // committed only when the whole line is good
    std::map<char, double> args;
    std::vector<int32_t> gCodes; // tenths: G31.2 is 312
    std::vector<int32_t> mCodes;
    for (const Word& w : words) {
        int32_t tenths = 0;
        if (w.letter == 'G' || w.letter == 'M') {
            // M codes must be whole numbers: M62.5 gives 625, which is not a multiple of 10, and
            // fails. G codes are kept in tenths and M codes as whole numbers.
            if (!Tenths(w.value, &tenths) || (w.letter == 'M' && tenths % 10 != 0)) {
                *error = std::string("unsupported ") + w.letter + Number(w.value);
                return false;
            }
            (w.letter == 'G' ? gCodes : mCodes).push_back(w.letter == 'G' ? tenths : tenths / 10);
        } else if (w.letter == 'N') {
            // N words are skipped, so they may repeat and never reach args.
            continue;
        } else if (args.count(w.letter) != 0) {
            *error = std::string("word ") + w.letter + " given twice";
            return false;
        } else {
            args[w.letter] = w.value;
        }
    }
    // Only the axis letters and I, J, K, F, S and P survive; a word such as Q rejects the line.
    for (const auto& [letter, value] : args) {
        if (AxisOfLetter(letter) < 0 &&
            std::string_view("IJKFSP").find(letter) == std::string_view::npos) {
            *error = std::string("unsupported word ") + letter;
            return false;
        }
    }

    bool dwell = false;
    bool pathMode = false;
    // -1 means no probe on this line; 0 to 3 stand for G31 and G31.1 to G31.3.
    int32_t probe = -1;
    // A line sets each modal state once: of two words of one group neither
    // may silently win.
    ModalWords modal;
    for (int32_t g : gCodes) {
        if (!modal.Claim(g, error))
            return false;
        switch (g) {
        case 0:
        case 10:
        case 20:
        case 30:
            // 0, 10, 20 and 30 become motion modes 0 to 3.
            next.motion_ = g / 10;
            break;
        case 40:
            dwell = true;
            break;
        case 170:
            break; // the XY plane, the only one
        case 180:
        case 190:
            *error = "only the XY plane (G17) is supported";
            return false;
        case 200:
            // The factor depends on the machine's units: G20 gives 25.4 on a millimetre machine
            // and 1 on an inch machine; G21 gives 1 and 1/25.4.
            next.scale_ = machineInches_ ? 1.0 : 25.4;
            break;
        case 210:
            next.scale_ = machineInches_ ? 1.0 / 25.4 : 1.0;
            break;
        case 330:
            next.motion_ = 33;
            break;
        case 610:
            next.exactStop_ = true;
            break;
        case 640:
            next.exactStop_ = false;
            // The flag makes P count as a corner tolerance only on a line that gives G64 itself. P
            // is also read by G4 and M62/M63 on the same line.
            pathMode = true;
            break;
        case 900:
            next.absolute_ = true;
            break;
        case 910:
            next.absolute_ = false;
            break;
        case 310:
        case 311:
        case 312:
        case 313:
            // G31 gives 0, G31.2 gives 2.
            probe = g - 310;
            break;
        default:
            *error = "unsupported G" + Number(g / 10.0);
            return false;
        }
    }
    if (pathMode) {
        const double p = args.count('P') != 0 ? args['P'] : 0.0;
        if (p < 0.0) {
            *error = "G64 P (the corner tolerance) must not be negative";
            return false;
        }
        // G64 without P sets the tolerance to 0.
        next.tolerance_ = next.ToMachine(p);
    }
    if (args.count('F') != 0) {
        if (args['F'] <= 0.0) {
            *error = "F must be positive";
            return false;
        }
        // The feed is kept in machine units per minute and divided by 60 when a move is built, so
        // F600 moves at 10 units per second.
        next.feed_ = next.ToMachine(args['F']);
    }
    if (args.count('S') != 0) {
        if (args['S'] < 0.0) {
            *error = "S must not be negative";
            return false;
        }
        // S is stored as given, with no unit scaling, and applies to M3/M4 on the same line
        // because those read next.
        next.spindleRpm_ = args['S'];
    }
    // Centre and pitch words belong to the motions that use them.
    const bool arcMode = probe < 0 && (next.motion_ == 2 || next.motion_ == 3);
    const bool threadMode = probe < 0 && next.motion_ == 33;
    if ((args.count('I') != 0 || args.count('J') != 0) && !arcMode) {
        *error = "I and J (an arc's centre) need G2 or G3";
        return false;
    }
    if (args.count('K') != 0 && !threadMode) {
        *error = arcMode ? "K: arcs are in the XY plane only (I and J)"
                         : "K (a thread's pitch) needs G33";
        return false;
    }

    std::vector<GcodeAction> out;
    bool end = false;
    for (int32_t m : mCodes) {
        GcodeAction a;
        switch (m) {
        case 3:
        case 4:
        case 5:
            a.kind = GcodeAction::Kind::Spindle;
            // M3 gives direction 1, M4 gives -1, M5 gives 0.
            a.direction = m == 3 ? 1 : m == 4 ? -1 : 0;
            a.rpm = next.spindleRpm_;
            next.spindleDirection_ = a.direction;
            break;
        case 62:
        case 63:
            // P outside 0 to 63 is rejected; a fraction is cut off by the cast, so P3.7 sets
            // output 3.
            if (args.count('P') == 0 || args['P'] < 0 || args['P'] > 63) {
                *error = "M62/M63 need P0 to P63";
                return false;
            }
            a.kind = GcodeAction::Kind::SyncOutput;
            a.output = static_cast<int32_t>(args['P']);
            a.outputOn = m == 62;
            break;
        case 2:
        case 30:
            a.kind = GcodeAction::Kind::End;
            // M2 and M30 end the program; the modal reset happens only after the motion is built.
            end = true;
            break;
        default:
            *error = "unsupported M" + std::to_string(m);
            return false;
        }
        out.push_back(a);
    }

    if (dwell) {
        const double seconds = args.count('P') != 0 ? args['P'] : 0.0;
        if (seconds < 0.0 || seconds > 3600.0) {
            *error = "G4 needs P in seconds, 0 to 3600";
            return false;
        }
        GcodeAction a;
        a.item.kind = PlanItem::Kind::Dwell;
        a.item.exType = kExDwell;
        a.item.gcodeLine = lineNumber;
        // P1.5 gives 1500.
        a.item.dwellCycles = static_cast<int32_t>(std::lround(seconds * 1000.0));
        // Placed at the front of the list. The motion, if any, is inserted ahead of it later, so
        // the order is motion, dwell, then M-code actions.
        out.insert(out.begin(), a);
    }

    bool hasAxis = false;
    // Axes the line does not name keep the current position.
    AxisVector target = next.position_;
    for (const auto& [letter, value] : args) {
        const int32_t axis = AxisOfLetter(letter);
        if (axis < 0)
            continue;
        hasAxis = true;
        // In incremental mode the value is added: G91 X5 at X10 gives 15.
        const double v = next.ToMachine(value);
        target[static_cast<size_t>(axis)] =
            next.absolute_ ? v : next.position_[static_cast<size_t>(axis)] + v;
    }
    // G33 without an axis word produces no action and does not move.
    if (threadMode && hasAxis) {
        std::string why;
        if (!ThreadMove(next, target, args, lineNumber, &out, &why)) {
            *error = why;
            return false;
        }
        // Threads always stop exactly at their end.
        out.front().item.exactStop = true;
        next.position_ = target;
    } else if (hasAxis || (arcMode && (args.count('I') || args.count('J')))) {
        GcodeAction a;
        a.item.gcodeLine = lineNumber;
        a.item.target = target;
        a.item.exactStop = next.exactStop_;
        a.item.tolerance = next.tolerance_;
        // A probe moves as a feed line, whatever motion mode is in effect.
        const int32_t mode = probe >= 0 ? 1 : next.motion_;
        if (mode != 0 && next.feed_ <= 0.0) {
            *error = "no feed rate (F) for a feed move";
            return false;
        }
        a.item.feed = mode == 0 ? 0.0 : next.feed_ / 60.0;
        a.item.exType = mode == 0 ? kExRapid : mode == 1 ? kExLine : kExArc;
        double length = 0.0;
        // The length runs over all six axes, rotary ones included. It is used only for the
        // duration check below.
        for (size_t i = 0; i < target.size(); ++i)
            length += (target[i] - next.position_[i]) * (target[i] - next.position_[i]);
        length = std::sqrt(length);
        if (mode >= 2) {
            if (args.count('I') == 0 && args.count('J') == 0) {
                *error = "G2/G3 need the arc's centre: I and/or J";
                return false;
            }
            a.item.kind = PlanItem::Kind::Arc;
            a.item.clockwise = mode == 2;
            a.item.centerX =
                next.position_[0] + (args.count('I') ? next.ToMachine(args['I']) : 0.0);
            a.item.centerY =
                next.position_[1] + (args.count('J') ? next.ToMachine(args['J']) : 0.0);
            const double r0 =
                std::hypot(next.position_[0] - a.item.centerX, next.position_[1] - a.item.centerY);
            const double r1 = std::hypot(target[0] - a.item.centerX, target[1] - a.item.centerY);
            const double mm = machineInches_ ? 1.0 / 25.4 : 1.0;
            const double tolerance = std::max(kArcToleranceMm * mm, kArcToleranceShare * r0);
            if (r0 <= 0.0) {
                *error = "the arc's centre is its start point";
                return false;
            }
            // The end point must lie on the start circle within the tolerance. With a centre 10
            // from the start, an end at 10.005 from it is 0.005 off, more than 0.002, so the line
            // is rejected.
            if (std::fabs(r0 - r1) > tolerance) {
                *error = "the arc's end is " + Number(std::fabs(r0 - r1)) +
                         " off its circle (at most " + Number(tolerance) + ")";
                return false;
            }
            // At r0 = 10 the length used is at least 62.8, so the time check assumes a full turn.
            length = std::max(length, r0 * 2 * kPi); // at most a full turn, at least the chord
        }
        // The feed here is per second, so length over feed is in seconds. A 1-unit move at F0.0001
        // takes 600000 s, more than the 86400 allowed.
        if (mode != 0 && length / a.item.feed > kLongestMoveSeconds) {
            *error = "F" + Number(args.count('F') ? args['F'] : next.feed_) +
                     " is too slow: the move would take " + Number(length / a.item.feed / 3600.0) +
                     " hours";
            return false;
        }
        // The probe's settings replace the kind and type set above, and probing always stops
        // exactly.
        if (probe >= 0) {
            a.kind = GcodeAction::Kind::Probe;
            a.item.exType = kExProbe;
            a.item.exactStop = true;
            a.probeNumber = probe;
        }
        next.position_ = target;
        // Placed at the front, ahead of any dwell and M-code actions.
        out.insert(out.begin(), a);
    } else if (probe >= 0) {
        *error = "G31 needs an axis word";
        return false;
    }
    if (end) {
        // The end of a program puts the modal state back as a fresh start has it.
        if (next.spindleDirection_ != 0) {
            // Appended after every other action, so the spindle stops only once the line's motion
            // is queued.
            GcodeAction off;
            off.kind = GcodeAction::Kind::Spindle;
            out.push_back(off);
        }
        // Distance mode, motion mode, scale, path mode and spindle return to their start values.
        // Position, feed and spindle speed carry over.
        next.absolute_ = true;
        next.motion_ = 1;
        next.scale_ = 1.0;
        next.exactStop_ = false;
        next.tolerance_ = 0.0;
        next.spindleDirection_ = 0;
    }
    *this = next;
    // Actions are appended after those from earlier lines; nothing already in the list is touched.
    actions->insert(actions->end(), out.begin(), out.end());
    return true;
}
