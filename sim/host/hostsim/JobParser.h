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
};

struct JobCommand {
    JobVerb verb = JobVerb::Load;
    int32_t inst = 0;
    int32_t msg = 0;
    int32_t p1 = 0;
    int32_t p2 = 0;
    int32_t number = 0; // sleep milliseconds, expected result
    std::string text;   // build text, profile name, text to look for
    std::string source; // the command as written, for progress lines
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

// True for the commands that call a plug-in entry point.
bool IsEntryPointCall(JobVerb verb);
