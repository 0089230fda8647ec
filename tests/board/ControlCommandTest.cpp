// The control language and the command line of boardsim, as pure parsers,
// and the control commands carried out on a board.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "BoardClient.h"
#include "ControlCommand.h"
#include "ControlExecutor.h"
#include "ProgramOptions.h"

namespace boardtest {
namespace {

using boardsim::ControlOp;
using boardsim::ParseControlLine;

// One expected parse of a good line. A field that the line's op does not use still holds 0, false
// or empty here, and the loop compares every field. So each case also checks that the parser
// leaves the unused fields at those values.
struct GoodLine {
    std::string line;
    ControlOp op;
    uint32_t number;
    int32_t value;
    bool on;
    std::string text;
};

TEST(ControlCommandTest, GoodLinesParseToTheirCommand) {
    // Inputs take hex with or without 0x. Blanks, tabs and a trailing carriage return around the
    // words are skipped. The free text of syserr, msg and record keeps its inner spaces as typed.
    // "off" alone stops recording, but "offset.txt" is a file name, and a 301-character path is
    // still accepted. An "off" for prog-silent-from or prog-corrupt becomes the value -1, apart
    // from a real count such as 0.
    const GoodLine cases[] = {
        {"inputs 1F", ControlOp::Inputs, 0x1F, 0, false, ""},
        {"inputs 0xffffffff", ControlOp::Inputs, 0xFFFFFFFFu, 0, false, ""},
        {"input 0 1", ControlOp::Input, 0, 0, true, ""},
        {"input 31 0", ControlOp::Input, 31, 0, false, ""},
        {"  status \r", ControlOp::Status, 0, 0, false, ""},
        {"syserr 12 axis 2  following error", ControlOp::SystemError, 12, 0, false,
         "axis 2  following error"},
        {"syserr 0", ControlOp::SystemError, 0, 0, false, ""},
        {"enable-refusal 20", ControlOp::EnableRefusal, 0, 20, false, ""},
        {"msg hello  world", ControlOp::Message, 0, 0, false, "hello  world"},
        {"drop 3", ControlOp::Drop, 3, 0, false, ""},
        {"drop 0", ControlOp::Drop, 0, 0, false, ""},
        {"drop-one-in 5", ControlOp::DropOneIn, 5, 0, false, ""},
        {"delay 2 1500", ControlOp::Delay, 2, 1500, false, ""},
        {"corrupt 1", ControlOp::Corrupt, 1, 0, false, ""},
        {"truncate 4", ControlOp::Truncate, 4, 0, false, ""},
        {"stale-echo 1", ControlOp::StaleEcho, 1, 0, false, ""},
        {"msg-before-ack 2", ControlOp::MsgBeforeAck, 2, 0, false, ""},
        {"runt 1", ControlOp::Runt, 1, 0, false, ""},
        {"runt 2 3", ControlOp::Runt, 2, 3, false, ""},
        {"silent on", ControlOp::Silent, 0, 0, true, ""},
        {"silent\toff", ControlOp::Silent, 0, 0, false, ""},
        {"close", ControlOp::Close, 0, 0, false, ""},
        {"reappear", ControlOp::Reappear, 0, 0, false, ""},
        {"reappear 5", ControlOp::Reappear, 5, 0, false, ""},
        {"reappear 99", ControlOp::Reappear, 99, 0, false, ""},
        {"clear", ControlOp::ClearFaults, 0, 0, false, ""},
        {"quit", ControlOp::Quit, 0, 0, false, ""},
        {"record /tmp/run 1.txt", ControlOp::Record, 0, 0, true, "/tmp/run 1.txt"},
        {"record off", ControlOp::Record, 0, 0, false, ""},
        {"record  offset.txt ", ControlOp::Record, 0, 0, true, "offset.txt"},
        {"record /" + std::string(300, 'r'), ControlOp::Record, 0, 0, true,
         "/" + std::string(300, 'r')},
        {"switch 0 off", ControlOp::SwitchesOff, 0, 0, false, ""},
        {"home-travel 0", ControlOp::HomeTravel, 0, 0, false, ""},
        {"home-travel 4294967295", ControlOp::HomeTravel, 0xFFFFFFFFu, 0, false, ""},
        {"probe off", ControlOp::ProbeOff, 0, 0, false, ""},
        {"thread-rpm-low 1", ControlOp::ThreadRpmLow, 0, 0, true, ""},
        {"thread-rpm-low 0", ControlOp::ThreadRpmLow, 0, 0, false, ""},
        {"boot-delay 0", ControlOp::BootDelay, 0, 0, false, ""},
        {"boot-delay 60000", ControlOp::BootDelay, 0, 60000, false, ""},
        {"prog-silent-from 0", ControlOp::ProgSilentFrom, 0, 0, false, ""},
        {"prog-silent-from 12", ControlOp::ProgSilentFrom, 0, 12, false, ""},
        {"prog-silent-from off", ControlOp::ProgSilentFrom, 0, -1, false, ""},
        {"prog-corrupt 429", ControlOp::ProgCorrupt, 0, 429, false, ""},
        {"prog-corrupt off", ControlOp::ProgCorrupt, 0, -1, false, ""},
        {"boot-refuse 2", ControlOp::BootRefuse, 0, 2, false, ""},
        {"boot-late 4000", ControlOp::BootLate, 0, 4000, false, ""},
        {"boot-wrong-mode 1", ControlOp::BootWrongMode, 0, 0, true, ""},
        {"boot-wrong-mode 0", ControlOp::BootWrongMode, 0, 0, false, ""},
    };
    // SCOPED_TRACE puts the line into any failure. ASSERT_TRUE returns from the whole test, so a
    // line that fails to parse ends the loop, and no fields of a failed parse are ever compared.
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.line);
        const boardsim::ParsedControl p = ParseControlLine(c.line);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(c.op, p.command.op);
        EXPECT_EQ(c.number, p.command.number);
        EXPECT_EQ(c.value, p.command.value);
        EXPECT_EQ(c.on, p.command.on);
        EXPECT_EQ(c.text, p.command.text);
    }
}

// The machine's words carry a motor, a signed position, a side or a factor.
TEST(ControlCommandTest, MachineLinesParseToTheirCommand) {
    using boardsim::SwitchRole;
    // Each case puts the motor into number. Role and below are only meaningful for switch and
    // probe, so other cases carry HomeBelow and false as fillers. Every case but spindle-load
    // expects factor 1, so the parser must leave factor at 1 for other ops.
    struct Case {
        std::string line;
        ControlOp op;
        uint32_t motor;
        int32_t position;
        SwitchRole role;
        bool below;
        double factor;
    };
    // Switch positions reach both ends of int32, and a limit switch takes no side word. For probe,
    // "below" sets on and "above" clears it. A spindle-load factor may end in a bare dot, as in
    // "1.".
    const Case cases[] = {
        {"switch 0 home -500 below", ControlOp::Switch, 0, -500, SwitchRole::HomeBelow, false, 1},
        {"switch 3 home 2147483647 above", ControlOp::Switch, 3, INT32_MAX, SwitchRole::HomeAbove,
         false, 1},
        {"switch 1 limit+ 100", ControlOp::Switch, 1, 100, SwitchRole::LimitPlus, false, 1},
        {"switch 2 limit- -2147483648", ControlOp::Switch, 2, INT32_MIN, SwitchRole::LimitMinus,
         false, 1},
        {"probe 2 -95 below", ControlOp::Probe, 2, -95, SwitchRole::HomeBelow, true, 1},
        {"probe 0 7 above", ControlOp::Probe, 0, 7, SwitchRole::HomeBelow, false, 1},
        {"spindle-load 0.75", ControlOp::SpindleLoad, 0, 0, SwitchRole::HomeBelow, false, 0.75},
        {"spindle-load 10", ControlOp::SpindleLoad, 0, 0, SwitchRole::HomeBelow, false, 10},
        {"spindle-load 0", ControlOp::SpindleLoad, 0, 0, SwitchRole::HomeBelow, false, 0},
        {"spindle-load 1.", ControlOp::SpindleLoad, 0, 0, SwitchRole::HomeBelow, false, 1},
        {"home-fail 3", ControlOp::HomeFail, 3, 0, SwitchRole::HomeBelow, false, 1},
        {"home-fail 0", ControlOp::HomeFail, 0, 0, SwitchRole::HomeBelow, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const boardsim::ParsedControl p = ParseControlLine(c.line);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(c.op, p.command.op);
        EXPECT_EQ(c.motor, p.command.number);
        EXPECT_EQ(c.position, p.command.position);
        // Role is compared only for switch lines, because the other cases hold only a filler role.
        if (c.op == ControlOp::Switch) {
            EXPECT_EQ(c.role, p.command.role);
        }
        if (c.op == ControlOp::Probe) {
            EXPECT_EQ(c.below, p.command.on);
        }
        EXPECT_DOUBLE_EQ(c.factor, p.command.factor);
    }
}

// drop's CODE: the request's four characters as the little-endian word the
// wire carries; a three-letter code ends in its space.
TEST(ControlCommandTest, ADropMayNameTheRequestWhoseRepliesItTakes) {
    // When no request is named, the drop code stays 0.
    const std::pair<std::string, uint32_t> cases[] = {
        {"drop 1 HOME", 0x454D4F48u}, {"drop 2 CFG", 0x20474643u}, {"drop 1", 0u}};
    for (const auto& [line, code] : cases) {
        SCOPED_TRACE(line);
        const boardsim::ParsedControl p = ParseControlLine(line);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(ControlOp::Drop, p.command.op);
        EXPECT_EQ(code, p.command.command);
    }
}

TEST(ControlCommandTest, BadLinesAreRefusedWithAReason) {
    // Each line here must be refused. Words are case sensitive ("Drop"). An inputs mask wider than
    // 32 bits is refused, and an input index must be a decimal from 0 to 31 with a level of 0 or
    // 1. Values above the limits shown are refused, such as 60001 ms or enable-refusal 256. So are
    // negative counts, a trailing extra word, a msg of 256 characters, a motor of 4 and a
    // spindle-load written as ".5", "1e1" or "nan". A NUL inside the line, or a line longer than
    // kMaxControlLine, is refused as well.
    const std::string cases[] = {
        "",
        "   ",
        "frobnicate",
        "Drop 1",
        "inputs",
        "inputs xyz",
        "inputs 1FFFFFFFF",
        "inputs -1",
        "input",
        "input 3",
        "input 32 1",
        "input -1 1",
        "input 0x3 1",
        "boot-delay",
        "boot-delay 60001",
        "boot-delay -1",
        "prog-silent-from",
        "prog-silent-from -1",
        "prog-corrupt on",
        "prog-corrupt 3 4",
        "boot-refuse",
        "boot-late 1.5",
        "boot-wrong-mode yes",
        "input 3 2",
        "input 3 on",
        "input 3 1 1",
        "syserr abc text",
        "syserr 4294967296 x",
        "enable-refusal 256",
        "enable-refusal -1",
        "msg",
        "msg " + std::string(256, 'm'),
        "drop",
        "drop -1",
        "drop 1.5",
        "drop 1000001",
        "drop 3 4",
        "drop 1 HOMES",
        "home-fail",
        "home-fail 4",
        "home-fail -1",
        "drop-one-in",
        "delay 1",
        "delay 1 60001",
        "runt 1 8",
        "runt 1 0",
        "silent",
        "silent maybe",
        "status now",
        "quit please",
        "close 1",
        "reappear 0",
        "reappear 100",
        "reappear COM5",
        "reappear 5 6",
        "record",
        "record   ",
        "switch",
        "switch 4 home 0 below",
        "switch 0",
        "switch 0 home",
        "switch 0 home -5",
        "switch 0 home -5 left",
        "switch 0 home 2147483648 below",
        "switch 0 home -2147483649 below",
        "switch 0 home +5 below",
        "switch 0 home --5 below",
        "switch 0 limit 5",
        "switch 0 limit+",
        "switch 0 limit+ 5 above",
        "switch 0 off now",
        "home-travel",
        "home-travel -1",
        "home-travel 4294967296",
        "probe",
        "probe 4 0 below",
        "probe 0 0",
        "probe off 1",
        "spindle-load",
        "spindle-load 10.5",
        "spindle-load -1",
        "spindle-load .5",
        "spindle-load 1e1",
        "spindle-load 0.5.5",
        "spindle-load nan",
        "thread-rpm-low",
        "thread-rpm-low 2",
        "thread-rpm-low on",
        std::string("inputs 1") + '\0' + "2",
        "msg " + std::string(boardsim::kMaxControlLine, 'x'),
    };
    // Each refusal must carry a non-empty reason. Only the first 40 characters are printed, which
    // keeps the failure text short for the long cases.
    for (const std::string& line : cases) {
        const boardsim::ParsedControl p = ParseControlLine(line);
        EXPECT_FALSE(p.ok) << "'" << line.substr(0, 40) << "'";
        EXPECT_FALSE(p.error.empty()) << "'" << line.substr(0, 40) << "'";
    }
}

// Lines run through HandleControlLine on a board with no client attached. The text of each reply
// is checked, and board state is read back where it can be.
TEST(ControlCommandTest, CommandsActOnTheBoard) {
    TempDir dir;
    boardsim::BoardConfig config;
    config.comDirectory = dir.Path();
    boardsim::BoardSim board(config);
    bool quit = false;
    auto run = [&](const std::string& line) {
        return boardsim::HandleControlLine(board, line, &quit);
    };

    // Lowercase hex is accepted. The reply always prints the mask as eight uppercase hex digits.
    EXPECT_EQ("ok inputs 0x0000001F", run("inputs 1f"));
    EXPECT_EQ(0x1Fu, board.Inputs());
    // Clearing input 4 takes 0x1F to 0x0F. Setting input 31 then adds the top bit, giving
    // 0x8000000F.
    EXPECT_EQ("ok input 4 0, inputs 0x0000000F", run("input 4 0"));
    EXPECT_EQ("ok input 31 1, inputs 0x8000000F", run("input 31 1"));
    EXPECT_EQ(0x8000000Fu, board.Inputs());
    // An index outside 0..31 returns EINVAL, and the mask stays as it was.
    EXPECT_EQ(EINVAL, board.SetInput(32, true));
    EXPECT_EQ(EINVAL, board.SetInput(-1, true));
    EXPECT_EQ(0x8000000Fu, board.Inputs());
    EXPECT_EQ("ok inputs 0x0000001F", run("inputs 1f"));
    // rfind(prefix, 0) == 0 checks only that the reply starts with "ok"; the rest of the text is
    // free.
    EXPECT_EQ(0, run("syserr 12 stalled").rfind("ok", 0));
    EXPECT_EQ(0, run("silent on").rfind("ok", 0));
    EXPECT_TRUE(board.Silent());
    EXPECT_EQ(0, run("drop-one-in 4").rfind("ok", 0));
    // clear resets the faults set above, and silence is one of them.
    EXPECT_EQ(0, run("clear").rfind("ok", 0));
    EXPECT_FALSE(board.Silent()) << "clear also ends silence";

    const std::string status = run("status");
    EXPECT_EQ(0, status.rfind("ok ", 0));
    EXPECT_NE(std::string::npos, status.find("inputs=0x0000001F"));
    // No client has opened the port, so status reports it as closed.
    EXPECT_NE(std::string::npos, status.find("port=closed"));

    // msg has no link to send on, so it answers with an error rather than ok.
    EXPECT_EQ(0, run("msg nobody listens").rfind("error", 0)) << "no link is open";
    EXPECT_EQ(0, run("close").rfind("error", 0));
    EXPECT_EQ(0, run("bogus").rfind("error unknown command", 0));
    // Only quit sets the flag, and no earlier line has touched it.
    EXPECT_FALSE(quit);
    EXPECT_EQ("ok quit", run("quit"));
    EXPECT_TRUE(quit);
}

// One command line and whether ParseProgramOptions must accept it.
struct ArgsCase {
    std::vector<std::string> args;
    bool ok;
};

TEST(ProgramOptionsTest, CommandLinesAreCheckedWhole) {
    // --help is accepted alone, and an empty line is refused. COM numbers run from 1 to 99 and TCP
    // ports from 0 to 65535. A firmware version needs exactly three numeric parts, and a serial
    // may be neither empty nor 20 characters long. An option missing its value, or an unknown
    // option, refuses the whole line.
    const ArgsCase cases[] = {
        {{"--com", "3"}, true},
        {{"--tcp", "0"}, true},
        {{"--help"}, true},
        {{}, false},
        {{"--com", "0"}, false},
        {{"--com", "100"}, false},
        {{"--com"}, false},
        {{"--com", "3", "--model", "9"}, false},
        {{"--com", "3", "--model", "VEXL-999"}, false},
        {{"--com", "3", "--pcb", "8"}, false},
        {{"--com", "3", "--serial", std::string(20, 's')}, false},
        {{"--com", "3", "--serial", ""}, false},
        {{"--com", "3", "--fw", "1.2"}, false},
        {{"--com", "3", "--fw", "1.2.3.4"}, false},
        {{"--com", "3", "--fw", "a.b.c"}, false},
        {{"--com", "3", "--fw", "1..3"}, false},
        {{"--com", "3", "--tcp", "65536"}, false},
        {{"--com", "3", "--bogus"}, false},
        {{"--com", "3", "--boot-delay-ms", "0"}, true},
        {{"--com", "3", "--boot-delay-ms", "60001"}, false},
        {{"--com", "3", "--boot-delay-ms"}, false},
    };
    // The joined arguments go into the failure text, so a failure shows which command line was
    // wrong.
    for (const ArgsCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        const boardsim::ParsedOptions p = boardsim::ParseProgramOptions(c.args);
        EXPECT_EQ(c.ok, p.ok) << joined << ": " << p.error;
    }

    // Every option given at once. --bootloader and --old-status take no value, and the others each
    // take the next argument.
    const boardsim::ParsedOptions full = boardsim::ParseProgramOptions(
        {"--com",     "5",      "--model",   "VEXL-169",     "--pcb",           "2",     "--serial",
         "ABC",       "--fw",   "1.22.333",  "--bootloader", "--old-status",    "--tcp", "2222",
         "--com-dir", "/tmp/x", "--control", "/tmp/c.sock",  "--boot-delay-ms", "2500"});
    ASSERT_TRUE(full.ok) << full.error;
    const boardsim::ProgramOptions& o = full.options;
    EXPECT_EQ(5, o.comNumber);
    // The model name arrives as a device type number, 7 for this model.
    EXPECT_EQ(7, o.config.deviceType);
    EXPECT_EQ(2, o.config.pcbRevision);
    EXPECT_EQ("ABC", o.config.serialNumber);
    EXPECT_EQ(22, o.config.firmware.minor);
    EXPECT_EQ(333, o.config.firmware.build);
    EXPECT_TRUE(o.config.bootLoaderMode);
    EXPECT_TRUE(o.config.oldFirmware);
    EXPECT_EQ(2222, o.tcpPort);
    EXPECT_EQ("/tmp/x", o.config.comDirectory);
    EXPECT_EQ("/tmp/c.sock", o.controlPath);
    EXPECT_EQ(2500, o.config.bootDelayMs);
}

} // namespace
} // namespace boardtest
