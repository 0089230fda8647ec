/*
 * Checks the job-file parser and its helpers. `ParseJobLine` turns one line into a `JobLine` that
 * is `Nothing`, a `Command` carrying a `JobCommand`, or an `Error` with a reason. `ParseJob`
 * applies it to a whole text, keeping line numbers and collecting every error. `JobCommand` fields
 * are shared between verbs: `text` holds a text, title, socket or path, and `text2`, `number`,
 * `mask`, `axis`, `value`, `value2` and `withinMs` carry each verb's other arguments. The board
 * reply helpers, the message-name table and `ParseKeyChords` are also tested here, since job lines
 * rely on them.
 */
#include "JobParser.h"

#include <gtest/gtest.h>

#include "BoardStatus.h"
#include "HostApi.h"
#include "KeyChords.h"
#include "MessageNames.h"

namespace {

// Expected value of every field a plain command sets; fields a verb does not use are zero or
// empty, so a value written into the wrong field makes the test fail.
struct GoodLine {
    const char* line;
    JobVerb verb;
    int32_t inst;
    int32_t msg;
    int32_t p1;
    int32_t p2;
    int32_t number;
    const char* text;
};

TEST(JobParser, ReadsEveryCommand) {
    // Surrounding spaces and a trailing `\r` are dropped. Instances accept negative and hex
    // values. A message may be a name or a number, and unknown numbers like 9999 pass through.
    // `0xffffffff` as P1 reads as -1 in 32 bits. Log texts are taken verbatim after the verb, so
    // `#` inside them is no comment, and only quotes keep leading spaces. `on`/`off` become 1/0,
    // and `record ... off` leaves the text empty.
    const GoodLine cases[] = {
        {"load", JobVerb::Load, 0, 0, 0, 0, 0, ""},
        {"  unload  ", JobVerb::Unload, 0, 0, 0, 0, 0, ""},
        {"init 0", JobVerb::Init, 0, 0, 0, 0, 0, ""},
        {"cleanup 5\r", JobVerb::Cleanup, 5, 0, 0, 0, 0, ""},
        {"init -1", JobVerb::Init, -1, 0, 0, 0, 0, ""},
        {"init 0x10302", JobVerb::Init, 0x10302, 0, 0, 0, 0, ""},
        {"config 1", JobVerb::Config, 1, 0, 0, 0, 0, ""},
        {"diag 2", JobVerb::Diag, 2, 0, 0, 0, 0, ""},
        {"probe 7", JobVerb::Probe, 7, 0, 0, 0, 0, ""},
        {"msg 0 MSG_ENABLE 1 0", JobVerb::Msg, 0, MSG_ENABLE, 1, 0, 0, ""},
        {"msg 1 1004", JobVerb::Msg, 1, MSG_CONFIG_START, 0, 0, 0, ""},
        {"msg 0 9999 -5", JobVerb::Msg, 0, 9999, -5, 0, 0, ""},
        {"asyncmsg 3 MSG_TIMEOUT 0xffffffff 2", JobVerb::AsyncMsg, 3, MSG_TIMEOUT, -1, 2, 0, ""},
        {"sleep 250", JobVerb::Sleep, 0, 0, 0, 0, 250, ""},
        {"sleep 0", JobVerb::Sleep, 0, 0, 0, 0, 0, ""},
        {"expect-result -13", JobVerb::ExpectResult, 0, 0, 0, 0, -13, ""},
        {"expect-log VEXL-Zentrel-USB Mach4 PlugIn, Version 0.53.263", JobVerb::ExpectLog, 0, 0, 0,
         0, 0, "VEXL-Zentrel-USB Mach4 PlugIn, Version 0.53.263"},
        {"expect-log \"  two spaces\"", JobVerb::ExpectLog, 0, 0, 0, 0, 0, "  two spaces"},
        {"expect-log step #1", JobVerb::ExpectLog, 0, 0, 0, 0, 0, "step #1"},
        {"expect-no-log ERROR", JobVerb::ExpectNoLog, 0, 0, 0, 0, 0, "ERROR"},
        {"expect-lasterror VEXL: ", JobVerb::ExpectLastError, 0, 0, 0, 0, 0, "VEXL:"},
        {"expect-box PlugIn Init", JobVerb::ExpectBox, 0, 0, 0, 0, 0, "PlugIn Init"},
        {"build 3264", JobVerb::Build, 0, 0, 0, 0, 0, "3264"},
        {"profile 2 My Mill", JobVerb::Profile, 2, 0, 0, 0, 0, "My Mill"},
        {"stop-execution 1", JobVerb::StopExecution, 1, 0, 0, 0, 0, ""},
        {"cycle-stop 0", JobVerb::CycleStop, 0, 0, 0, 0, 0, ""},
        {"feed-hold 2 on", JobVerb::FeedHold, 2, 0, 0, 0, 1, ""},
        {"feed-hold 2 off", JobVerb::FeedHold, 2, 0, 0, 0, 0, ""},
        {"package 0", JobVerb::Package, 0, 0, 0, 0, 0, ""},
        {"record 1 out/run 1.tsv", JobVerb::Record, 1, 0, 0, 0, 0, "out/run 1.tsv"},
        {"record 1 off", JobVerb::Record, 1, 0, 0, 0, 0, ""},
    };
    for (const GoodLine& c : cases) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Command) << c.line << ": " << parsed.error;
        const JobCommand& command = parsed.command;
        EXPECT_EQ(command.verb, c.verb) << c.line;
        EXPECT_EQ(command.inst, c.inst) << c.line;
        EXPECT_EQ(command.msg, c.msg) << c.line;
        EXPECT_EQ(command.p1, c.p1) << c.line;
        EXPECT_EQ(command.p2, c.p2) << c.line;
        EXPECT_EQ(command.number, c.number) << c.line;
        EXPECT_EQ(command.text, c.text) << c.line;
    }
}

TEST(JobParser, IgnoresBlankAndCommentLines) {
    // `#` starts a comment only as the first non-space character.
    for (const char* line : {"", "   ", "\r", "# load", "   # init 0"})
        EXPECT_EQ(ParseJobLine(line).kind, JobLine::Kind::Nothing) << "'" << line << "'";
}

TEST(JobParser, RejectsBadLinesWithAReason) {
    // Reasons are matched as substrings of the error. Verbs are case-sensitive. An instance must
    // fit int32, so `2147483648` and `0x100000000` are refused. Sleep must be 0 to 3600000 ms,
    // `build` refuses a 64-character text, and `profile` takes INST 0 to 5 and refuses `..` in the
    // name.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"launch", "unknown command 'launch'"},
        {"feed-hold 0", "feed-hold needs INST on|off"},
        {"feed-hold 0 1", "feed-hold needs INST on|off"},
        {"package 0 now", "takes only INST"},
        {"record 0", "record needs INST and a file"},
        {"stop-execution", "needs INST"},
        {"Load", "unknown command"},
        {"load 1", "takes no arguments"},
        {"init", "needs INST"},
        {"init 0 1", "needs INST"},
        {"init zero", "bad instance"},
        {"init 2147483648", "bad instance"},
        {"init 0x100000000", "bad instance"},
        {"msg 0", "needs INST MSG"},
        {"msg 0 MSG_NOPE 1 2", "unknown message 'MSG_NOPE'"},
        {"msg 0 MSG_ENABLE 1 2 3", "needs INST MSG"},
        {"msg 0 MSG_ENABLE one", "bad P1"},
        {"asyncmsg 0 1008 1 2x", "bad P2"},
        {"sleep", "milliseconds"},
        {"sleep -1", "milliseconds"},
        {"sleep 3600001", "milliseconds"},
        {"expect-result", "one integer"},
        {"expect-result 1.5", "one integer"},
        {"expect-log", "needs a text"},
        {"expect-box \"\"", "needs a text"},
        {"build", "build needs a text"},
        {"build 0123456789012345678901234567890123456789012345678901234567890123", "build needs"},
        {"profile 6 Mill", "INST (0 to 5)"},
        {"profile 0", "INST (0 to 5) and NAME"},
        {"profile 0 ../Other", "plain folder name"},
        {"profile 0 ..", "plain folder name"},
        {"expect-log a\x01"
         "b",
         "control character"},
    };
    for (const auto& c : cases) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Error) << c.line;
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos)
            << c.line << " gave: " << parsed.error;
    }
    // An overlong line is refused whatever it contains.
    EXPECT_EQ(ParseJobLine(std::string(5000, 'x')).kind, JobLine::Kind::Error);
}

// Board commands keep the socket in `text` and the command or key in `text2`, with the expected
// value, bit mask, bit state and wait each in its own field.
struct BoardLine {
    const char* line;
    JobVerb verb;
    const char* socket;
    const char* commandOrKey;
    const char* expected;
    uint64_t mask;
    int32_t number;
    int32_t withinMs;
};

TEST(JobParser, ReadsTheBoardCommandsAndTheSignalWait) {
    // The board command text runs from after the socket to the line end, inner spaces kept and
    // trailing ones dropped. The wait defaults to 2000 ms, and a last argument overrides it, as 0
    // and 60000 show. The mask may use all 64 bits.
    const BoardLine cases[] = {
        {"board /tmp/b.sock input 10 1", JobVerb::Board, "/tmp/b.sock", "input 10 1", "", 0, 0,
         2000},
        {"board b.sock   syserr 12  axis 2 stalled  ", JobVerb::Board, "b.sock",
         "syserr 12  axis 2 stalled", "", 0, 0, 2000},
        {"expect-board /tmp/b.sock outputs 0x200", JobVerb::ExpectBoard, "/tmp/b.sock", "outputs",
         "0x200", 0, 0, 2000},
        {"expect-board /tmp/b.sock com COM3 0", JobVerb::ExpectBoard, "/tmp/b.sock", "com", "COM3",
         0, 0, 0},
        {"expect-board-bit /tmp/b.sock inputs 0x800 1", JobVerb::ExpectBoardBit, "/tmp/b.sock",
         "inputs", "", 0x800, 1, 2000},
        {"expect-board-bit s inputs 0xFFFFFFFFFFFFFFFF 0 60000", JobVerb::ExpectBoardBit, "s",
         "inputs", "", UINT64_MAX, 0, 60000},
    };
    for (const BoardLine& c : cases) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Command) << c.line << ": " << parsed.error;
        const JobCommand& command = parsed.command;
        EXPECT_EQ(command.verb, c.verb) << c.line;
        EXPECT_EQ(command.text, c.socket) << c.line;
        EXPECT_EQ(command.text2, c.commandOrKey) << c.line;
        EXPECT_EQ(command.expected, c.expected) << c.line;
        EXPECT_EQ(command.mask, c.mask) << c.line;
        EXPECT_EQ(command.number, c.number) << c.line;
        EXPECT_EQ(command.withinMs, c.withinMs) << c.line;
    }
    // `expect-signal` also waits 2000 ms unless told otherwise, and stores the signal number in
    // `axis`.
    const JobLine waits = ParseJobLine("expect-signal 0 164 1");
    ASSERT_EQ(waits.kind, JobLine::Kind::Command) << waits.error;
    EXPECT_EQ(waits.command.withinMs, 2000);
    const JobLine atOnce = ParseJobLine("expect-signal 0 164 0 0");
    ASSERT_EQ(atOnce.kind, JobLine::Kind::Command) << atOnce.error;
    EXPECT_EQ(atOnce.command.withinMs, 0);
    EXPECT_EQ(atOnce.command.axis, 164);
    // RPM and tolerance are kept as doubles in `value` and `value2`.
    const JobLine rpm = ParseJobLine("expect-spindle-rpm 0 12000 240 6000");
    ASSERT_EQ(rpm.kind, JobLine::Kind::Command) << rpm.error;
    EXPECT_EQ(rpm.command.verb, JobVerb::ExpectSpindleRpm);
    EXPECT_EQ(rpm.command.value, 12000.0);
    EXPECT_EQ(rpm.command.value2, 240.0);
    EXPECT_EQ(rpm.command.withinMs, 6000);

    const struct {
        std::string line;
        const char* reason;
    } bad[] = {
        {"board", "needs SOCKET"},
        {"board /tmp/b.sock", "needs SOCKET COMMAND"},
        {"board /tmp/" + std::string(120, 's') + " status", "longer than 107"},
        {"board s " + std::string(1025, 'x'), "COMMAND longer than 1024"},
        {"expect-board s outputs", "needs SOCKET KEY VALUE"},
        {"expect-board s outputs 1 2 3", "needs SOCKET KEY VALUE"},
        {"expect-board s outputs 1 60001", "MS (0 to 60000)"},
        {"expect-board s outputs 1 0x10", "MS (0 to 60000)"},
        {"expect-board-bit s inputs 0x8", "needs SOCKET KEY MASK 0|1"},
        {"expect-board-bit s inputs 0x8 2", "needs SOCKET KEY MASK 0|1"},
        {"expect-board-bit s inputs 0 1", "MASK must be a number other than 0"},
        {"expect-board-bit s inputs bits 1", "MASK must be a number"},
        {"expect-board-bit s inputs 0x10000000000000000 1", "MASK must be a number"},
        {"expect-signal 0 164 1 -5", "expect-signal needs INST SIGNAL 0|1 [MS"},
        {"expect-signal 0 164 1 60001", "expect-signal needs"},
        {"expect-signal 0 164 1 5 6", "expect-signal needs"},
        {"expect-spindle-rpm 0 12000", "expect-spindle-rpm needs INST RPM TOLERANCE"},
        {"expect-spindle-rpm 0 12000 -1", "expect-spindle-rpm needs"},
        {"expect-spindle-rpm 0 12000 5 60001", "expect-spindle-rpm needs"},
    };
    for (const auto& c : bad) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Error) << c.line;
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos)
            << c.line.substr(0, 60) << " gave: " << parsed.error;
    }
}

TEST(JobParser, ReadsTheSignalAndScreenshotCommands) {
    // Signal numbers are any int32; the state must be 0 or 1.
    const struct {
        const char* line;
        int32_t inst;
        int32_t signal;
        int32_t state;
    } signals[] = {
        {"signal 0 1141 1", 0, 1141, 1},
        {"  signal 5 0 0  ", 5, 0, 0},
        {"signal 2 -7 1", 2, -7, 1}, // the core refuses it when the job runs
    };
    for (const auto& c : signals) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Command) << c.line << ": " << parsed.error;
        EXPECT_EQ(parsed.command.verb, JobVerb::Signal) << c.line;
        EXPECT_EQ(parsed.command.inst, c.inst) << c.line;
        EXPECT_EQ(parsed.command.axis, c.signal) << c.line;
        EXPECT_EQ(parsed.command.number, c.state) << c.line;
    }

    // Paths are trimmed unless quoted. `/tmp/` plus 1019 is exactly 1024 characters and passes,
    // while `/` plus 1024 is 1025 and is refused below.
    const struct {
        std::string line;
        std::string path;
    } shots[] = {
        {"screenshot out.png", "out.png"},
        {"screenshot  shots/demo window.png ", "shots/demo window.png"},
        {"screenshot \" keep.png\"", " keep.png"},
        {"screenshot /tmp/" + std::string(1019, 'p'), "/tmp/" + std::string(1019, 'p')},
    };
    for (const auto& c : shots) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Command) << c.line << ": " << parsed.error;
        EXPECT_EQ(parsed.command.verb, JobVerb::Screenshot) << c.line;
        EXPECT_EQ(parsed.command.text, c.path) << c.line;
    }

    const struct {
        std::string line;
        const char* reason;
    } bad[] = {
        {"signal", "signal needs INST (0 to 5)"},
        {"signal 6 1141 1", "signal needs INST (0 to 5)"},
        {"signal 0 1141", "signal needs INST SIGNAL 0|1"},
        {"signal 0 1141 2", "signal needs INST SIGNAL 0|1"},
        {"signal 0 1141 on", "signal needs INST SIGNAL 0|1"},
        {"signal 0 spindle 1", "signal needs INST SIGNAL 0|1"},
        {"signal 0 1141 1 500", "signal needs INST SIGNAL 0|1"},
        {"screenshot", "screenshot needs a PATH of 1 to 1024 characters"},
        {"screenshot \"\"", "screenshot needs a PATH"},
        {"screenshot /" + std::string(1024, 'p'), "screenshot needs a PATH of 1 to 1024"},
    };
    for (const auto& c : bad) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Error) << c.line;
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos)
            << c.line.substr(0, 60) << " gave: " << parsed.error;
    }
}

// Keys are matched whole in space-separated `key=value` tokens; the bare `ok` has no `=`, so it is
// no key.
TEST(BoardStatus, FindsKeysAndComparesNumbersAsNumbers) {
    const std::string reply = "ok com=COM3 outputs=0x00000200 enabled=1 requests=12 estop=0";
    EXPECT_EQ(BoardStatusValue(reply, "outputs"), "0x00000200");
    EXPECT_EQ(BoardStatusValue(reply, "com"), "COM3");
    EXPECT_EQ(BoardStatusValue(reply, "estop"), "0");
    EXPECT_EQ(BoardStatusValue(reply, "output"), std::nullopt) << "whole keys only";
    EXPECT_EQ(BoardStatusValue(reply, "ok"), std::nullopt);
    EXPECT_EQ(BoardStatusValue("", "com"), std::nullopt);

    // Values match as numbers when both parse: decimal or `0x`/`0X` hex, leading zeros allowed,
    // signed values compared as signed, so -1 differs from 2^64-1. Otherwise they are compared as
    // exact, case-sensitive text, as with `--1` or `0x`; `0x` against `0` fails, so `0x` alone is
    // not a number. 2^64 overflows and falls back to text.
    const struct {
        const char* actual;
        const char* expected;
        bool match;
    } cases[] = {
        {"0x00000200", "0x200", true},
        {"0x00000200", "512", true},
        {"0x00000200", "0X200", true},
        {"0x00000200", "0x201", false},
        {"12", "012", true},
        {"12", "0xC", true},
        {"COM3", "COM3", true},
        {"COM3", "com3", false},
        {"on", "1", false},
        {"0x", "0x", true},
        {"0x", "0", false},
        {"", "0", false},
        {"18446744073709551615", "0xFFFFFFFFFFFFFFFF", true},
        {"18446744073709551616", "0", false},
        {"-250", "-250", true},
        {"-250", "-0250", true},
        {"-250", "250", false},
        {"-1", "0xFFFFFFFFFFFFFFFF", false},
        {"-0", "0", true},
        {"--1", "--1", true},
        {"--1", "1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoardValueMatches(c.actual, c.expected), c.match)
            << c.actual << " vs " << c.expected;
    // `BoardNumber` takes no sign and refuses any bad hex digit.
    EXPECT_EQ(BoardNumber("-1"), std::nullopt);
    EXPECT_EQ(BoardNumber("0x1g"), std::nullopt);
    EXPECT_EQ(BoardNumber("4096"), 4096u);
}

TEST(JobParser, AJobKeepsLineNumbersAndCollectsEveryError) {
    // Lines are counted from 1, including comments and blanks. The last line needs no newline.
    const ParsedJob job = ParseJob("# demo\n"
                                   "load\n"
                                   "\n"
                                   "init 0\r\n"
                                   "bogus\n"
                                   "init\n"
                                   "unload");
    ASSERT_EQ(job.commands.size(), 3u);
    EXPECT_EQ(job.commands[0].lineNumber, 2);
    EXPECT_EQ(job.commands[1].lineNumber, 4);
    // The stored source has its `\r` removed.
    EXPECT_EQ(job.commands[1].command.source, "init 0");
    EXPECT_EQ(job.commands[2].lineNumber, 7);
    // A bad line does not stop parsing; each error is prefixed with `line N: `.
    ASSERT_EQ(job.errors.size(), 2u);
    EXPECT_EQ(job.errors[0].rfind("line 5: ", 0), 0u) << job.errors[0];
    EXPECT_EQ(job.errors[1].rfind("line 6: ", 0), 0u) << job.errors[1];
}

TEST(JobParser, KnowsTheNameOfEveryHostMessage) {
    // Every number from `MSG_CHANGE_TOOL` to `MSG_TIMEOUT` has a name that maps back to it; lookup
    // by name is case-sensitive.
    for (int32_t number = MSG_CHANGE_TOOL; number <= MSG_TIMEOUT; ++number) {
        const char* name = MessageNameOf(number);
        ASSERT_NE(name, nullptr) << number;
        EXPECT_EQ(MessageNumberOf(name), number) << name;
    }
    EXPECT_EQ(MessageNameOf(9999), nullptr);
    EXPECT_EQ(MessageNumberOf("msg_enable"), std::nullopt);
}

} // namespace

TEST(JobParser, ReadsTheWindowCommands) {
    struct Case {
        const char* line;
        JobVerb verb;
        const char* title;
        const char* keys;
        int32_t withinMs;
    };
    // `expect-window` waits 5000 ms by default. `press-key` keeps its keys in `text2` with inner
    // spaces; its wait is not checked.
    const Case cases[] = {
        {"expect-window \"VEXL-Zentrel-USB Firmware Update\"", JobVerb::ExpectWindow,
         "VEXL-Zentrel-USB Firmware Update", "", 5000},
        {"expect-window Diagnostics 250", JobVerb::ExpectWindow, "Diagnostics", "", 250},
        {"expect-no-window \"A B\" 0", JobVerb::ExpectNoWindow, "A B", "", 0},
        {"press-key \"A B\" alt+d", JobVerb::PressKey, "A B", "alt+d", 0},
        {"press-key Title Tab  Tab space ", JobVerb::PressKey, "Title", "Tab  Tab space", 0},
    };
    for (const Case& c : cases) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Command) << c.line << ": " << parsed.error;
        EXPECT_EQ(parsed.command.verb, c.verb) << c.line;
        EXPECT_EQ(parsed.command.text, c.title) << c.line;
        EXPECT_EQ(parsed.command.text2, c.keys) << c.line;
        if (c.verb != JobVerb::PressKey) {
            EXPECT_EQ(parsed.command.withinMs, c.withinMs) << c.line;
        }
    }
    // Refused: unclosed quotes, empty titles, waits over 60000 or negative, extra arguments, no
    // keys, and unknown keys or modifiers, which are checked while parsing.
    const char* bad[] = {
        "expect-window",         "expect-window \"unclosed", "expect-window \"\"",
        "expect-window T 60001", "expect-window T 5 6",      "expect-no-window T -1",
        "press-key T",           "press-key \"T\"",          "press-key T alt+nokey",
        "press-key T hyper+d",
    };
    for (const char* line : bad)
        EXPECT_EQ(ParseJobLine(line).kind, JobLine::Kind::Error) << line;
    // A title may not exceed 256 characters.
    EXPECT_EQ(ParseJobLine("expect-window " + std::string(257, 'x')).kind, JobLine::Kind::Error);
}

TEST(JobParser, ReadsThePixelCheck) {
    struct Case {
        const char* line;
        const char* title;
        int32_t x, y;
        uint64_t colour;
        int32_t tolerance;
    };
    // The colour is six hex digits in any case, with an optional `#`, stored in `mask`. X and y go
    // to `p1`/`p2`, each 0 to 16383. The tolerance defaults to 0 and may be up to 255.
    const Case cases[] = {
        {"expect-pixel \"Real-Time Status\" 27 96 00FF00 40", "Real-Time Status", 27, 96, 0x00FF00,
         40},
        {"expect-pixel T 0 16383 #a0b1C2", "T", 0, 16383, 0xA0B1C2, 0},
    };
    for (const Case& c : cases) {
        const JobLine parsed = ParseJobLine(c.line);
        ASSERT_EQ(parsed.kind, JobLine::Kind::Command) << c.line << ": " << parsed.error;
        EXPECT_EQ(parsed.command.verb, JobVerb::ExpectPixel);
        EXPECT_EQ(parsed.command.text, c.title);
        EXPECT_EQ(parsed.command.p1, c.x);
        EXPECT_EQ(parsed.command.p2, c.y);
        EXPECT_EQ(parsed.command.mask, c.colour);
        EXPECT_EQ(parsed.command.number, c.tolerance);
    }
    const char* bad[] = {
        "expect-pixel",
        "expect-pixel T",
        "expect-pixel T 1 2",
        "expect-pixel T 1 2 3",
        "expect-pixel T 1 2 00FF0G",
        "expect-pixel T -1 2 00FF00",
        "expect-pixel T 1 16384 00FF00",
        "expect-pixel T 1 2 00FF00 256",
        "expect-pixel T 1 2 00FF00 4 5",
        "expect-pixel \"\" 1 2 00FF00",
    };
    for (const char* line : bad)
        EXPECT_EQ(ParseJobLine(line).kind, JobLine::Kind::Error) << line;
}

TEST(KeyChords, ModifiersAndKeyNames) {
    std::vector<KeyChord> chords;
    // Chords are space-separated and modifiers are joined by `+`. Key names ignore case and come
    // back in X's spelling. A lone `+` is the plus key, and `ctrl++` is ctrl with plus. An empty
    // result means success.
    ASSERT_EQ(ParseKeyChords("alt+d ctrl+shift+Tab escape RETURN + ctrl++", &chords), "");
    ASSERT_EQ(chords.size(), 6u);
    EXPECT_EQ(chords[0].modifiers, uint32_t(kModAlt));
    EXPECT_EQ(chords[0].key, "d");
    EXPECT_EQ(chords[1].modifiers, uint32_t(kModControl | kModShift));
    EXPECT_EQ(chords[1].key, "Tab");
    EXPECT_EQ(chords[2].key, "Escape"); // names as X spells them
    EXPECT_EQ(chords[3].key, "Return");
    EXPECT_EQ(chords[4].modifiers, 0u);
    EXPECT_EQ(chords[4].key, "+");
    EXPECT_EQ(chords[5].modifiers, uint32_t(kModControl));
    EXPECT_EQ(chords[5].key, "+");

    EXPECT_EQ(ParseKeyChords("   ", &chords), "no keys");
    // A trailing `+` with no key is reported against the whole chord.
    EXPECT_EQ(ParseKeyChords("alt+", &chords), "unknown key 'alt+'");
    EXPECT_EQ(ParseKeyChords("meta+d", &chords), "unknown modifier 'meta'");
    EXPECT_EQ(ParseKeyChords("dd", &chords), "unknown key 'dd'");
    std::string many;
    // One chord more than `kMaxKeyChords` gives the error, whose text names 64 as the limit.
    for (size_t i = 0; i <= kMaxKeyChords; ++i)
        many += "a ";
    EXPECT_EQ(ParseKeyChords(many, &chords), "more than 64 keys");
}
