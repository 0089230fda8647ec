#include "GcodeInterpreter.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

constexpr size_t kMaxLine = 256;
constexpr double kArcTolerance = 0.002; // units: start and end radius may differ by this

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
            *error = std::string("unexpected '") + line[i] + "'";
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
    a.item.feed = args['K'] * next.scale_ * next.spindleRpm_ / 60.0;
    out->insert(out->begin(), a);
    return true;
}

bool GcodeInterpreter::Execute(std::string_view line, int32_t lineNumber,
                               std::vector<GcodeAction>* actions, std::string* error) {
    if (line.size() > kMaxLine) {
        *error = "line too long";
        return false;
    }
    std::vector<Word> words;
    if (!Tokenise(line, &words, error))
        return false;

    GcodeInterpreter next = *this; // committed only when the whole line is good
    std::map<char, double> args;
    std::vector<double> gCodes;
    std::vector<int32_t> mCodes;
    for (const Word& w : words) {
        if (w.letter == 'G')
            gCodes.push_back(w.value);
        else if (w.letter == 'M')
            mCodes.push_back(static_cast<int32_t>(w.value));
        else if (w.letter == 'N')
            continue;
        else if (args.count(w.letter) != 0) {
            *error = std::string("word ") + w.letter + " given twice";
            return false;
        } else
            args[w.letter] = w.value;
    }
    for (const auto& [letter, value] : args) {
        if (AxisOfLetter(letter) < 0 &&
            std::string_view("IJKFSP").find(letter) == std::string_view::npos) {
            *error = std::string("unsupported word ") + letter;
            return false;
        }
    }

    bool dwell = false;
    int32_t probe = -1;
    for (double g : gCodes) {
        const int32_t whole = static_cast<int32_t>(std::lround(g * 10));
        switch (whole) {
        case 0:
        case 10:
        case 20:
        case 30:
            next.motion_ = whole / 10;
            break;
        case 40:
            dwell = true;
            break;
        case 200:
            next.scale_ = machineInches_ ? 1.0 : 25.4;
            break;
        case 210:
            next.scale_ = machineInches_ ? 1.0 / 25.4 : 1.0;
            break;
        case 330:
            next.motion_ = 33;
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
            probe = whole - 310;
            break;
        default:
            *error = "unsupported G" + std::to_string(g).substr(0, std::to_string(g).find('.') + 2);
            return false;
        }
    }
    if (args.count('F') != 0) {
        if (args['F'] <= 0.0) {
            *error = "F must be positive";
            return false;
        }
        next.feed_ = args['F'] * next.scale_;
    }
    if (args.count('S') != 0) {
        if (args['S'] < 0.0) {
            *error = "S must not be negative";
            return false;
        }
        next.spindleRpm_ = args['S'];
    }

    std::vector<GcodeAction> out;
    for (int32_t m : mCodes) {
        GcodeAction a;
        switch (m) {
        case 3:
        case 4:
        case 5:
            a.kind = GcodeAction::Kind::Spindle;
            a.direction = m == 3 ? 1 : m == 4 ? -1 : 0;
            a.rpm = next.spindleRpm_;
            next.spindleDirection_ = a.direction;
            break;
        case 62:
        case 63:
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
        a.item.dwellCycles = static_cast<int32_t>(std::lround(seconds * 1000.0));
        out.insert(out.begin(), a);
    }

    bool hasAxis = false;
    AxisVector target = next.position_;
    for (const auto& [letter, value] : args) {
        const int32_t axis = AxisOfLetter(letter);
        if (axis < 0)
            continue;
        hasAxis = true;
        const double v = value * next.scale_;
        target[static_cast<size_t>(axis)] =
            next.absolute_ ? v : next.position_[static_cast<size_t>(axis)] + v;
    }
    if (next.motion_ == 33 && probe < 0 && hasAxis) {
        std::string why;
        if (!ThreadMove(next, target, args, lineNumber, &out, &why)) {
            *error = why;
            return false;
        }
        next.position_ = target;
        *this = next;
        actions->insert(actions->end(), out.begin(), out.end());
        return true;
    }
    if (hasAxis ||
        (next.motion_ >= 2 && next.motion_ <= 3 && (args.count('I') || args.count('J')))) {
        GcodeAction a;
        a.item.gcodeLine = lineNumber;
        a.item.target = target;
        const int32_t mode = probe >= 0 ? 1 : next.motion_;
        if (mode != 0 && next.feed_ <= 0.0) {
            *error = "no feed rate (F) for a feed move";
            return false;
        }
        a.item.feed = mode == 0 ? 0.0 : next.feed_ / 60.0;
        a.item.exType = mode == 0 ? kExRapid : mode == 1 ? kExLine : kExArc;
        if (mode >= 2) {
            a.item.kind = PlanItem::Kind::Arc;
            a.item.clockwise = mode == 2;
            a.item.centerX = next.position_[0] + (args.count('I') ? args['I'] * next.scale_ : 0.0);
            a.item.centerY = next.position_[1] + (args.count('J') ? args['J'] * next.scale_ : 0.0);
            const double r0 =
                std::hypot(next.position_[0] - a.item.centerX, next.position_[1] - a.item.centerY);
            const double r1 = std::hypot(target[0] - a.item.centerX, target[1] - a.item.centerY);
            if (r0 <= 0.0 || std::fabs(r0 - r1) > kArcTolerance) {
                *error = "arc end is not on the arc's circle";
                return false;
            }
        }
        if (probe >= 0) {
            a.kind = GcodeAction::Kind::Probe;
            a.item.exType = kExProbe;
            a.probeNumber = probe;
        }
        next.position_ = target;
        out.insert(out.begin(), a);
    } else if (probe >= 0) {
        *error = "G31 needs an axis word";
        return false;
    }
    *this = next;
    actions->insert(actions->end(), out.begin(), out.end());
    return true;
}
