// Control commands applied to a BoardSim.
#include "ControlExecutor.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "ControlBootLoader.h"
#include "ControlMachine.h"
#include "Protocol.h"

namespace boardsim {

namespace {

std::string Hex(uint32_t v) {
    // The value is printed as "0x" plus eight uppercase hex digits; the buffer holds those ten
    // characters and the NUL.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(v));
    return buf;
}

// A nonzero rc is treated as an errno value and turned into "error what: " followed by strerror's
// text.
std::string Result(int rc, const std::string& what) {
    if (rc == 0)
        return "ok " + what;
    return "error " + what + ": " + std::strerror(rc);
}

FaultKind KindOf(ControlOp op) {
    switch (op) {
    case ControlOp::Delay:
        return FaultKind::Delay;
    case ControlOp::Corrupt:
        return FaultKind::Corrupt;
    case ControlOp::Truncate:
        return FaultKind::Truncate;
    case ControlOp::StaleEcho:
        return FaultKind::StaleEcho;
    case ControlOp::MsgBeforeAck:
        return FaultKind::MsgBeforeReply;
    case ControlOp::Runt:
        return FaultKind::RuntBeforeReply;
    // The default covers both Drop and DropOneIn, which Fault tells apart only through the count
    // and oneIn fields.
    default:
        return FaultKind::Drop;
    }
}

// A fault command: N (or K) of 0 clears the fault of that kind.
std::string Fault(BoardSim& board, const ControlCommand& c) {
    const FaultKind kind = KindOf(c.op);
    // An N of 0 clears the whole kind and ignores the other arguments, e.g. "delay 0 500" clears
    // delays and drops the 500; "drop 0 HOME" clears every Drop fault, not only those for HOME.
    if (c.number == 0) {
        board.ClearFault(kind);
        return "ok fault cleared";
    }
    FaultSpec fault;
    fault.kind = kind;
    // drop-one-in K is sent as count 0 with oneIn K; every other fault sends N as its count.
    if (c.op == ControlOp::DropOneIn) {
        fault.count = 0;
        fault.oneIn = int(c.number);
    } else {
        fault.count = int(c.number);
    }
    // param carries the delay's milliseconds or the runt's length (0 when none was given); command
    // is drop's CODE word, or 0 for any request.
    fault.param = c.value;
    fault.command = c.command;
    const int rc = board.InjectFault(fault);
    return Result(rc, "fault set");
}

// The motion queue's words, appended after the request counters.
template <typename Add> void AddMotionWords(const BoardSim& board, Add add) {
    auto num = [](int64_t v) { return std::to_string(v); };
    const MotionView v = board.GetMotion();
    for (size_t i = 0; i < v.positions.size(); ++i)
        add(("pos" + std::to_string(i)).c_str(), num(v.positions[i]));
    const MotionCounters& m = v.counters;
    add("queue", num(m.queueDepth));
    // The free slots are the queue's capacity minus its current depth.
    add("free", num(proto::kMotionQueueEntries - m.queueDepth));
    add("stopped", v.stopped ? "1" : "0");
    add("threading", v.threading ? "1" : "0");
    add("moveid", num(v.moveId));
    add("line", num(v.gcodeLine));
    add("driven", Hex(v.drivenOutputs));
    add("executed", num(int64_t(m.executed)));
    add("moves", num(int64_t(m.movesAccepted)));
    add("moverefused", num(int64_t(m.movesRefused)));
    add("underruns", num(int64_t(m.underruns)));
    add("minfree", num(m.minFree));
    const BoardCfgView& cfg = v.cfg;
    std::string hex;
    // The cfg bytes are shown as two lowercase hex digits each, high nibble first, so byte 0x3A
    // becomes "3a"; "none" is shown until a CFG has been received.
    if (cfg.received) {
        static const char kDigits[] = "0123456789abcdef";
        for (uint8_t b : cfg.bytes) {
            hex += kDigits[b >> 4];
            hex += kDigits[b & 15];
        }
    }
    add("cfg", cfg.received ? hex : "none");
    for (size_t i = 0; i < v.accelerations.size(); ++i)
        add(("accel" + std::to_string(i)).c_str(), num(v.accelerations[i]));
    add("recording", v.recordPath.empty() ? "0" : "1");
}

} // namespace

std::string StatusWords(const BoardSim& board) {
    const Counters c = board.GetCounters();
    const BoardConfig& cfg = board.Config();
    std::string s;
    // A space goes only before words after the first, so the result has no leading space;
    // AppendMachineWords and AppendBootWords write their own leading spaces.
    auto add = [&s](const char* key, const std::string& value) {
        if (!s.empty())
            s += ' ';
        s += key;
        s += '=';
        s += value;
    };
    auto num = [](uint64_t v) { return std::to_string(v); };
    // A COM number of zero or less is reported as "none".
    add("com", board.ComNumber() > 0 ? "COM" + num(uint64_t(board.ComNumber())) : "none");
    add("tcp", num(board.TcpPort()));
    add("port", board.PortOpen() ? "open" : "closed");
    add("type", num(uint64_t(cfg.deviceType)));
    add("bootloader", board.BootLoaderState().bootLoaderRunning ? "1" : "0");
    add("silent", board.Silent() ? "on" : "off");
    add("enabled", board.Enabled() ? "1" : "0");
    add("subcmd", Hex(board.LastEnableSubCommand()));
    add("inputs", Hex(board.Inputs()));
    add("outputs", Hex(board.Outputs()));
    add("syncmask", Hex(board.SyncMask()));
    const SignalMapView map = board.SignalMap();
    // Only the E-stop role's mask and polarity are shown, indexed by kRoleEStop.
    const size_t estop = size_t(proto::map::kRoleEStop);
    add("estop", board.EStopActive() ? "1" : "0");
    add("mapreceived", map.received ? "1" : "0");
    add("estopmask", Hex(map.roleMasks[estop]));
    add("estophigh", Hex(map.activeHigh[estop]));
    add("pktsuspended", board.PacketTimeoutSuspended() ? "1" : "0");
    add("configwindows", num(board.ConfigWindows()));
    add("requests", num(c.requests));
    add("replies", num(c.replies));
    add("faults", num(c.faultsApplied));
    add("badframes", num(c.badFrames));
    add("oversized", num(c.oversized));
    add("badcrc", num(c.badCrc));
    add("badsize", num(c.badSize));
    add("msgs", num(c.deviceMessages));
    add("unknown", num(c.unknownRequests));
    // HOME, PROB, SPND, EPOS, BOOT and PROG are not in this list; the boot and prog counts come
    // later from AppendBootWords.
    const struct {
        const char* key;
        uint32_t code;
    } perCode[] = {{"enab", proto::kENAB}, {"stat", proto::kSTAT}, {"info", proto::kINFO},
                   {"echo", proto::kECHO}, {"emsg", proto::kEMSG}, {"outp", proto::kOUTP},
                   {"plat", proto::kPLAT}, {"map", proto::kMAP},   {"move", proto::kMOVE},
                   {"stop", proto::kSTOP}, {"spos", proto::kSPOS}, {"cfgs", proto::kCFG}};
    for (const auto& p : perCode)
        add(p.key, num(board.RequestCount(p.code)));
    // The words appear in this fixed order: board and request counters, motion, machine, boot
    // loader, then power losses and latency.
    AddMotionWords(board, add);
    AppendMachineWords(board, s);
    AppendBootWords(board, s);
    add("powerlosses", num(board.PowerLosses()));
    add("latencyus", num(uint64_t(board.ReplyLatencyUs())));
    return s;
}

std::string ExecuteControl(BoardSim& board, const ControlCommand& c, bool* quit) {
    switch (c.op) {
    case ControlOp::Inputs:
        board.SetInputs(c.number);
        return "ok inputs " + Hex(c.number);
    case ControlOp::Input: {
        const int rc = board.SetInput(int(c.number), c.on);
        return Result(rc, "input " + std::to_string(c.number) + (c.on ? " 1" : " 0") + ", inputs " +
                              Hex(board.Inputs()));
    }
    case ControlOp::SystemError:
        if (c.number == 0) {
            board.ClearSystemError();
            return "ok system error cleared";
        }
        board.RaiseSystemError(c.number, c.text);
        return "ok system error " + std::to_string(c.number);
    case ControlOp::EnableRefusal:
        board.SetEnableRefusal(c.value);
        return "ok enable refusal " + std::to_string(c.value);
    case ControlOp::Message:
        return Result(board.SendDeviceMessage(c.text), "message sent");
    case ControlOp::Drop:
    case ControlOp::DropOneIn:
    case ControlOp::Delay:
    case ControlOp::Corrupt:
    case ControlOp::Truncate:
    case ControlOp::StaleEcho:
    case ControlOp::MsgBeforeAck:
    case ControlOp::Runt:
        return Fault(board, c);
    case ControlOp::Silent:
        board.SetSilent(c.on);
        return c.on ? "ok silent on" : "ok silent off";
    case ControlOp::Close:
        return Result(board.ClosePort(), "port closed");
    case ControlOp::HangUp:
        return Result(board.HangUp(), "connections closed");
    case ControlOp::Reappear:
        // The parser refuses an N of 0, so 0 here means no N was given and the other Reappear
        // overload is called.
        if (c.number != 0)
            return Result(board.Reappear(int(c.number)),
                          "port reappeared as COM" + std::to_string(c.number));
        return Result(board.Reappear(), "port reappeared");
    case ControlOp::ClearFaults:
        // Clear resets the injected faults, sets the boot-loader faults to a default-constructed
        // struct and ends silent mode; inputs, the system error, the enable refusal, the latency
        // and the boot delay are left as they are.
        board.ClearFaults();
        board.SetBootLoaderFaults(BootLoaderFaults{});
        board.SetSilent(false);
        return "ok faults cleared";
    case ControlOp::Record:
        if (!c.on) {
            board.StopRecord();
            return "ok record off";
        }
        return Result(board.StartRecord(c.text), "recording to " + c.text);
    case ControlOp::Status:
        return "ok " + StatusWords(board);
    case ControlOp::Latency:
        return Result(board.SetReplyLatencyUs(int64_t(c.number)),
                      "latency " + std::to_string(c.number) + " us");
    case ControlOp::PowerLoss:
        board.PowerLoss();
        return "ok power lost and back";
    case ControlOp::Quit:
        // quit may be null; this only raises the flag and leaves the stopping to the caller.
        if (quit != nullptr)
            *quit = true;
        return "ok quit";
    case ControlOp::Switch:
    case ControlOp::SwitchesOff:
    case ControlOp::HomeTravel:
    case ControlOp::HomeFail:
    case ControlOp::Probe:
    case ControlOp::ProbeOff:
    case ControlOp::SpindleLoad:
    case ControlOp::ThreadRpmLow:
        return ExecuteMachineControl(board, c);
    case ControlOp::BootDelay:
    case ControlOp::ProgSilentFrom:
    case ControlOp::ProgCorrupt:
    case ControlOp::BootRefuse:
    case ControlOp::BootLate:
    case ControlOp::BootWrongMode:
        return ExecuteBootControl(board, c);
    }
    // Every ControlOp enumerator has a case above, so only a value outside the enum reaches this
    // line.
    return "error unhandled command";
}

std::string HandleControlLine(BoardSim& board, std::string_view line, bool* quit) {
    // Parsing has no side effects, so a refused line changes nothing on the board and is answered
    // as "error " plus the parser's reason.
    const ParsedControl parsed = ParseControlLine(line);
    if (!parsed.ok)
        return "error " + parsed.error;
    return ExecuteControl(board, parsed.command, quit);
}

} // namespace boardsim
