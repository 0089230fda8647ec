// The job language of hostsim: one command per line, '#' starts a comment
// line, blank lines are ignored. Parsing is pure (text in, command or error
// out), so a script is checked completely before any of it runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class JobVerb {
    Build,           // build TEXT
    Profile,         // profile INST NAME
    Load,            // load
    Unload,          // unload
    Init,            // init INST
    Cleanup,         // cleanup INST
    Msg,             // msg INST MSG [P1 [P2]]
    AsyncMsg,        // asyncmsg INST MSG [P1 [P2]]
    Config,          // config INST
    Diag,            // diag INST
    Probe,           // probe INST
    Sleep,           // sleep MS
    ExpectResult,    // expect-result N
    ExpectLog,       // expect-log TEXT
    ExpectNoLog,     // expect-no-log TEXT
    ExpectLastError, // expect-lasterror TEXT
    ExpectBox,       // expect-box TEXT
    Screenshot,      // screenshot PATH
    // The machine (JobMachineVerbs.cpp parses these).
    Enable,           // enable INST
    Disable,          // disable INST
    MotionStart,      // start INST
    MotionStop,       // stop INST
    ConfigStart,      // config-start INST
    ConfigEnd,        // config-end INST
    Gcode,            // gcode INST LINE
    GcodeFile,        // gcode-file INST FILE
    Jog,              // jog INST AXIS +|- [DIST [PERCENT]]
    JogStop,          // jog-stop INST AXIS
    Home,             // home INST [AXIS]
    Spindle,          // spindle INST RPM [cw|ccw] | spindle INST off
    Input,            // input INST DEVICE IO 0|1
    Signal,           // signal INST SIGNAL 0|1
    Wait,             // wait INST [MS]
    ExpectPosition,   // expect-position INST AXIS VALUE [TOLERANCE]
    ExpectSignal,     // expect-signal INST SIGNAL 0|1 [MS]
    ExpectHomeOrder,  // expect-home-order INST AXIS...
    ExpectSpindleRpm, // expect-spindle-rpm INST RPM TOLERANCE [MS]: the RPM the host shows
    StopExecution,    // stop-execution INST
    CycleStop,        // cycle-stop INST
    FeedHold,         // feed-hold INST on|off
    Package,          // package INST
    Record,           // record INST FILE|off
    // A board stand-in's control socket (JobBoardVerbs.cpp parses these).
    Board,                // board SOCKET COMMAND...
    ExpectBoard,          // expect-board SOCKET KEY VALUE [MS]
    ExpectBoardBit,       // expect-board-bit SOCKET KEY MASK 0|1 [MS]
    ExpectBoardAtPlanner, // expect-board-at-planner SOCKET INST [MS]
    MotionReport,         // motion-report SOCKET INST
    // The plug-in's windows on the X display (JobWindowVerbs.cpp parses these).
    ExpectWindow,   // expect-window "TITLE" [MS]
    ExpectNoWindow, // expect-no-window "TITLE" [MS]
    PressKey,       // press-key "TITLE" KEYS
    ExpectPixel,    // expect-pixel "TITLE" X Y RRGGBB [TOLERANCE]
};

struct JobCommand {
    JobVerb verb = JobVerb::Load;
    int32_t inst = 0;
    int32_t msg = 0;
    int32_t p1 = 0;
    int32_t p2 = 0;
    int32_t number = 0;   // sleep milliseconds, expected result
    std::string text;     // build text, profile name, text to look for, screenshot path
    std::string source;   // the command as written, for progress lines
    int32_t axis = -1;    // machine commands: the axis (-1 all)
    double value = 0.0;   // distance, position, RPM
    double value2 = 0.0;  // percent, tolerance
    std::string text2;    // the I/O of `input`; the board's command line or status key
    std::string expected; // expect-board: the value
    uint64_t mask = 0;    // expect-board-bit: the bits; expect-pixel: the colour 0xRRGGBB
    int32_t withinMs = 0; // checks that wait: how long they may
};

struct JobLine {
    enum class Kind { Nothing, Command, Error };
    Kind kind = Kind::Nothing;
    JobCommand command;
    std::string error;
};

JobLine ParseJobLine(std::string_view line);

struct NumberedCommand {
    int lineNumber = 0;
    JobCommand command;
};

struct ParsedJob {
    std::vector<NumberedCommand> commands;
    std::vector<std::string> errors; // "line N: ..."
};

ParsedJob ParseJob(std::string_view text);

// The machine commands' arguments (words[0] is the verb); an error text, or
// empty when they are good.
std::string ParseMachineArguments(const std::vector<std::string_view>& words, std::string_view rest,
                                  JobCommand* command);
// The verb spelled `word` among the machine commands.
bool MachineVerbOf(std::string_view word, JobVerb* verb);

// The board commands' arguments, as for the machine commands (the socket
// path goes to text, the command line or key to text2).
std::string ParseBoardArguments(const std::vector<std::string_view>& words, std::string_view rest,
                                JobCommand* command);
bool BoardVerbOf(std::string_view word, JobVerb* verb);

// The window commands' arguments: the title goes to text, the keys to
// text2, the wait to withinMs; a pixel's place to p1 and p2, its colour to
// mask and the tolerance to number. `rest` is the line after the verb.
std::string ParseWindowArguments(std::string_view rest, JobCommand* command);
bool WindowVerbOf(std::string_view word, JobVerb* verb);

// The text of `rest` after its first `skipWords` words, blanks at both ends removed.
std::string RestAfterWords(std::string_view rest, size_t skipWords);

// True for the commands that call a plug-in entry point.
bool IsEntryPointCall(JobVerb verb);
