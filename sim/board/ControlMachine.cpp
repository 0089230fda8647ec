// The machine's control commands and status words.
#include "ControlMachine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "Protocol.h"

namespace boardsim {

namespace {

// Words each switch role for the reply text; a value outside the four roles falls through to "?".
const char* RoleName(SwitchRole role) {
    switch (role) {
    case SwitchRole::HomeBelow:
        return "home below";
    case SwitchRole::HomeAbove:
        return "home above";
    case SwitchRole::LimitPlus:
        return "limit+";
    case SwitchRole::LimitMinus:
        return "limit-";
    }
    return "?";
}

// Every failed board call is worded the same way, with the fixed "Invalid argument" text, whatever
// nonzero code the board returned.
std::string Failed(const std::string& what) {
    return "error " + what + ": Invalid argument";
}

std::string Rpm(float rpm) {
    return std::to_string(std::lround(double(rpm)));
}

std::string Factor(double factor) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", factor);
    return text;
}

} // namespace

// The motor number is the command's number truncated toward zero. The position text is built for
// every op, even those that ignore it. Each case makes one board call and, on 0, echoes the
// command back after "ok".
std::string ExecuteMachineControl(BoardSim& board, const ControlCommand& c) {
    const int motor = int(c.number);
    const std::string m = std::to_string(motor);
    const std::string pos = std::to_string(c.position);
    switch (c.op) {
    case ControlOp::Switch: {
        const std::string what = "switch " + m + " " + RoleName(c.role) + " at " + pos;
        return board.SetSwitch(motor, c.role, c.position) == 0 ? "ok " + what : Failed(what);
    }
    case ControlOp::SwitchesOff:
        return board.ClearSwitches(motor) == 0 ? "ok switches of " + m + " off"
                                               : Failed("switch " + m + " off");
    case ControlOp::HomeTravel:
        // Home travel takes the untruncated number, not the motor index derived from it.
        board.SetHomeTravel(c.number);
        return "ok home travel " + std::to_string(c.number);
    case ControlOp::HomeFail: {
        // ESRCH is tested before the generic check, so a motor that is not homing gets its own
        // message. Any other nonzero code gets the common failure text.
        const int rc = board.FailHomingMotor(motor);
        if (rc == ESRCH)
            return "error motor " + m + " is not homing";
        return rc == 0 ? "ok homing of " + m + " failed" : Failed("home-fail " + m);
    }
    case ControlOp::Probe: {
        // c.on picks both the "below"/"above" wording and the flag passed to SetProbe, so the
        // reply always matches what was set.
        const std::string what = "probe " + m + " " + (c.on ? "below " : "above ") + pos;
        return board.SetProbe(motor, c.position, c.on) == 0 ? "ok " + what : Failed(what);
    }
    case ControlOp::ProbeOff:
        board.ClearProbe();
        return "ok probe off";
    case ControlOp::SpindleLoad:
        return board.SetSpindleLoad(c.factor) == 0 ? "ok spindle load " + Factor(c.factor)
                                                   : Failed("spindle load");
    case ControlOp::ThreadRpmLow:
        board.SetThreadRpmLow(c.on);
        return c.on ? "ok thread rpm low 1" : "ok thread rpm low 0";
    // Ops that are not machine commands land here.
    default:
        return "error unhandled command";
    }
}

// Words are appended in a fixed order, each preceded by a space. This lets the result follow any
// words already in s.
void AppendMachineWords(const BoardSim& board, std::string& s) {
    auto add = [&s](const std::string& key, const std::string& value) {
        s += ' ';
        s += key;
        s += '=';
        s += value;
    };
    // num widens to int64_t so small unsigned fields print as numbers: a uint8_t homing state of 2
    // prints "2", not a control character.
    auto num = [](int64_t v) { return std::to_string(v); };
    // The order of this table fixes the order of the first four words.
    const struct {
        const char* key;
        uint32_t code;
    } perCode[] = {{"home", proto::kHOME},
                   {"prob", proto::kPROB},
                   {"spnd", proto::kSPND},
                   {"epos", proto::kEPOS}};
    for (const auto& p : perCode)
        add(p.key, std::to_string(board.RequestCount(p.code)));
    const std::array<uint8_t, 4> homing = board.HomingStates();
    const std::array<int32_t, 4> physical = board.PhysicalPositions();
    for (size_t i = 0; i < 4; ++i)
        add("home" + std::to_string(i), num(homing[i]));
    for (size_t i = 0; i < 4; ++i)
        add("phys" + std::to_string(i), num(physical[i]));
    add("hometravel", num(board.HomeTravel()));
    // The probe view is held by value, so the armed, triggered, done and latch words all come from
    // the same view.
    const ProbeView probe = board.Probe();
    add("probearmed", probe.armed ? "1" : "0");
    add("probetriggered", probe.triggered ? "1" : "0");
    add("probedone", probe.done ? "1" : "0");
    for (size_t i = 0; i < 4; ++i)
        add("latch" + std::to_string(i), num(probe.latch[i]));
    const SpindleView spindle = board.Spindle();
    add("spindlevalue", num(spindle.value));
    add("spindlerpm", Rpm(spindle.measuredRpm));
    add("spindletarget", Rpm(spindle.targetRpm));
    add("spindleactual", Rpm(spindle.actualRpm));
    add("spindleload", Factor(spindle.load));
    add("encoder", num(spindle.encoder));
    // The index pulse count goes through std::to_string directly, in its own type, rather than
    // through num.
    add("indexpulses", std::to_string(spindle.indexPulses));
    add("threadrpmlow", spindle.threadRpmLow ? "1" : "0");
}

} // namespace boardsim
